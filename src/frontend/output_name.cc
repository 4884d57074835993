#include "frontend/output_name.h"

namespace qvl {

void make_output_name(std::string& input_name, std::string& output_name) {
  // ':' ends a drive and '\' a directory in DOS names; '/' separates too, so
  // that "./song.mod" and "music/song.mod" name a song rather than a path.
  const std::size_t separator = input_name.find_last_of(":\\/");
  const std::size_t base = separator == std::string::npos ? 0 : separator + 1;
  const std::size_t dot = input_name.find('.', base);
  output_name.assign(input_name, base, dot == std::string::npos ? std::string::npos : dot - base);
  output_name += ".qvl";
  if (dot == std::string::npos) {
    input_name += ".mod";
  }
}

}  // namespace qvl
