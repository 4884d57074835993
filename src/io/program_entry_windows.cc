// The Windows half of program_entry.h: wmain (linked with -municode) gets
// the arguments in UTF-16, whatever the console's code page.
#include <string>
#include <vector>

#include "io/file.h"
#include "io/program_entry.h"
#include "io/wide_text.h"

int wmain(int argc, wchar_t** argv) {
  if (!qvl::open_closed_standard_descriptors()) {
    return qvl::kStatusWithoutStandardDescriptors;
  }
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) {
    const std::wstring_view argument(argv[i]);
    arguments.push_back(qvl::utf8_from_utf16(std::u16string(argument.begin(), argument.end())));
  }
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) {
    pointers.push_back(argument.c_str());
  }
  pointers.push_back(nullptr);
  return qvl::command_main(argc, pointers.data());
}
