// The target's name: the source's base name (behind its last ':', '\' or
// '/') up to its first '.', with ".qvl"; the target is always made in the
// current directory.
#pragma once

#include <string>

namespace qvl {

// The song's name in a file name: its base name (behind its last ':', '\'
// or '/') up to its first '.'. has_dot, when given, tells whether the base
// name has a '.' at all.
std::string song_stem(const std::string& name, bool* has_dot = nullptr);

// Sets output_name from input_name, and appends ".mod" to input_name when
// its base name has no '.', so that "SONG" opens "SONG.mod".
void make_output_name(std::string& input_name, std::string& output_name);

}  // namespace qvl
