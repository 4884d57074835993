// The DOS half of program_entry.h. DOS hands over the command line as one
// text of at most 126 characters behind the program's name, redirections
// already taken out; it is split at spaces and tabs, and a part in double
// quotes stays whole. Names pass as DOS gives them (a code page's bytes).
// DOS opens the standard handles for every program.
#include <string>
#include <vector>

#include "io/dos/dos_calls.h"
#include "io/program_entry.h"

namespace {

std::vector<std::string> arguments_of(const char* tail) {
  std::vector<std::string> arguments;
  const auto length = static_cast<unsigned char>(tail[0]);
  std::size_t i = 1;
  const std::size_t end = length < 127 ? length + 1 : 127;
  while (i < end) {
    while (i < end && (tail[i] == ' ' || tail[i] == '\t')) {
      ++i;
    }
    if (i == end || tail[i] == '\r') {
      break;
    }
    std::string argument;
    bool quoted = false;
    for (; i < end && tail[i] != '\r' && (quoted || (tail[i] != ' ' && tail[i] != '\t')); ++i) {
      if (tail[i] == '"') {
        quoted = !quoted;
      } else {
        argument += tail[i];
      }
    }
    arguments.push_back(argument);
  }
  return arguments;
}

}  // namespace

extern "C" int qvl_dos_main() {
  std::vector<std::string> arguments = arguments_of(qvl_dos_command_tail);
  // The commands never look at their own name.
  arguments.insert(arguments.begin(), "qvlconv");
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) {
    pointers.push_back(argument.c_str());
  }
  pointers.push_back(nullptr);
  return qvl::command_main(static_cast<int>(arguments.size()), pointers.data());
}
