#include "commands/open_source.h"

namespace qvl {

OpenedFile open_source(const std::string& input_name, const std::string& output_name,
                       Report& report) {
  OpenedFile source = open_for_reading(input_name);
  if (!source.fd.valid()) {
    report.say("Can't open %s!\n", shown_name(input_name).c_str());
    report.say_reason(source.error);
  } else if (names_same_file(output_name, source.identity)) {
    // Replacing the output would replace the source under that name.
    report.say("Can't overwrite the source %s!\n", shown_name(output_name).c_str());
    source.fd.reset();
  }
  return source;
}

}  // namespace qvl
