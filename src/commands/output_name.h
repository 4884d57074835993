// The names of a run: the source's base name (behind its last ':', '\' or
// '/') up to its first '.', with ".qvl", for the target, which is always
// made in the current directory. A base name that starts with a format's
// prefix as Amiga collections write it ("mod.", "P61.", any letter case:
// name_prefixes.inc) and has a name behind it is taken from behind the
// prefix: "mod.intro.pp" gives "intro.qvl", but "P61.mod" gives "P61.qvl".
#pragma once

#include <cstddef>
#include <string>

namespace qvl {

// Where a file name's base name starts: behind its last ':', '\' or '/'.
std::size_t base_name_start(const std::string& name);

// The song's name in a file name: its base name, behind a format's prefix,
// up to its first '.'.
std::string song_stem(const std::string& name);

struct RunNames {
  std::string input;   // the argument, with ".mod" when its base name has no '.'
  std::string output;  // the target in the current directory
};

// The names of a qvlconv run: "SONG" opens "SONG.mod" and makes "SONG.qvl".
RunNames make_output_name(const std::string& argument);

}  // namespace qvl
