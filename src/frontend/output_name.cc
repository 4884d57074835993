#include "frontend/output_name.h"

namespace qvl {

std::string song_stem(const std::string& name, bool* has_dot) {
  // ':' ends a drive and '\' a directory in DOS names; '/' separates too, so
  // that "./song.mod" and "music/song.mod" name a song rather than a path.
  const std::size_t separator = name.find_last_of(":\\/");
  const std::size_t base = separator == std::string::npos ? 0 : separator + 1;
  const std::size_t dot = name.find('.', base);
  if (has_dot != nullptr) {
    *has_dot = dot != std::string::npos;
  }
  return name.substr(base, dot == std::string::npos ? std::string::npos : dot - base);
}

void make_output_name(std::string& input_name, std::string& output_name) {
  bool has_dot = false;
  output_name = song_stem(input_name, &has_dot) + ".qvl";
  if (!has_dot) {
    input_name += ".mod";
  }
}

}  // namespace qvl
