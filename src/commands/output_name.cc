#include "commands/output_name.h"

namespace qvl {
namespace {

// Where the base name starts. ':' ends a drive and '\' a directory in DOS
// names; '/' separates too, so that "./song.mod" and "music/song.mod" name a
// song rather than a path.
std::size_t base_name_start(const std::string& name) {
  const std::size_t separator = name.find_last_of(":\\/");
  return separator == std::string::npos ? 0 : separator + 1;
}

}  // namespace

std::string song_stem(const std::string& name) {
  const std::size_t base = base_name_start(name);
  const std::size_t dot = name.find('.', base);
  return name.substr(base, dot == std::string::npos ? std::string::npos : dot - base);
}

RunNames make_output_name(const std::string& argument) {
  const bool has_dot = argument.find('.', base_name_start(argument)) != std::string::npos;
  return {has_dot ? argument : argument + ".mod", song_stem(argument) + ".qvl"};
}

}  // namespace qvl
