#include "commands/output_name.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "io/wide_text.h"

namespace qvl {
namespace {

// A name with one of these in front, as "mod.sad-song", names its song from
// what follows: cut at its first '.', it would name every song "mod". The
// layouts' are their rows', which the build gathers (so the MS-DOS
// programs, which leave the layouts out, name their songs alike).
constexpr std::string_view kNamePrefixes[] = {
#include "commands/name_prefixes.inc"
#include "commands/layout_prefixes.inc"
};

// Where the song's name starts in the base name that starts at base: behind
// a format's prefix and its '.' when a name follows them, else at base. What
// follows is no name when it is only the extension of a module of either
// kind: "P61.mod" is the song P61, and qvlconv names it "P61.qvl".
std::size_t song_name_start(const std::string& name, std::size_t base) {
  const std::size_t dot = name.find('.', base);
  if (dot == std::string::npos || dot + 1 == name.size() || name[dot + 1] == '.') {
    return base;
  }
  const std::string_view rest = std::string_view(name).substr(dot + 1);
  if (same_letters(rest, "mod") || same_letters(rest, "qvl")) {
    return base;
  }
  const std::string_view prefix = std::string_view(name).substr(base, dot - base);
  const bool known =
      std::any_of(std::begin(kNamePrefixes), std::end(kNamePrefixes),
                  [prefix](std::string_view entry) { return same_letters(prefix, entry); });
  return known ? dot + 1 : base;
}

}  // namespace

// ':' ends a drive and '\' a directory in DOS names; '/' separates too, so
// that "./song.mod" and "music/song.mod" name a song rather than a path.
std::size_t base_name_start(const std::string& name) {
  const std::size_t separator = name.find_last_of(":\\/");
  return separator == std::string::npos ? 0 : separator + 1;
}

std::string song_stem(const std::string& name) {
  const std::size_t start = song_name_start(name, base_name_start(name));
  const std::size_t dot = name.find('.', start);
  return name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
}

RunNames make_output_name(const std::string& argument) {
  const bool has_dot = argument.find('.', base_name_start(argument)) != std::string::npos;
  return {has_dot ? argument : argument + ".mod", song_stem(argument) + ".qvl"};
}

}  // namespace qvl
