#include "commands/quarvel_input.h"

#include "io/input_stream.h"
#include "quarvel/layout.h"

namespace qvl {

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
