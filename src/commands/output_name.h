// The names of a run: the source's base name (behind its last ':', '\' or
// '/') up to its first '.', with ".qvl", for the target, which is always
// made in the current directory.
#pragma once

#include <string>

namespace qvl {

// The song's name in a file name: its base name up to its first '.'.
std::string song_stem(const std::string& name);

struct RunNames {
  std::string input;   // the argument, with ".mod" when its base name has no '.'
  std::string output;  // the target in the current directory
};

// The names of a qvlconv run: "SONG" opens "SONG.mod" and makes "SONG.qvl".
RunNames make_output_name(const std::string& argument);

}  // namespace qvl
