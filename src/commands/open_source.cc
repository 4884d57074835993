#include "commands/open_source.h"

#include "io/input_stream.h"
#include "quarvel/layout.h"

namespace qvl {

OpenedFile open_source(const std::string& input_name, const std::string& output_name,
                       Report& report) {
  OpenedFile source = open_for_reading(input_name);
  if (!source.fd.valid()) {
    report.say("Can't open %s!\n", input_name.c_str());
  } else if (names_same_file(output_name, source.identity)) {
    // Replacing the output would replace the source under that name.
    report.say("Can't overwrite the source %s!\n", output_name.c_str());
    source.fd.reset();
  }
  return source;
}

std::optional<std::vector<std::uint8_t>> read_quarvel_input(const OpenedFile& source,
                                                            const std::string& input_name,
                                                            Report& report) {
  InputStream input(source.fd.get());
  std::vector<std::uint8_t> bytes = read_up_to(input, kLargestQuarvelSize + 1);
  if (input.error() != 0) {
    report.say("Can't read %s!\n", input_name.c_str());
    return std::nullopt;
  }
  if (bytes.size() > kLargestQuarvelSize) {
    report.say("%s is too long for a Quarvel module: more than %zu bytes!\n", input_name.c_str(),
               kLargestQuarvelSize);
    return std::nullopt;
  }
  return bytes;
}

}  // namespace qvl
