// The qvlconv command: banner, argument, names, files, conversion, status.
#pragma once

#include <cstdio>

namespace qvl {

// Exit statuses of the command.
inline constexpr int kStatusConverted = 0;
inline constexpr int kStatusRefused = 1;        // usage, open, read or source errors
inline constexpr int kStatusWriteFailed = 255;  // the target could not be written

// Runs the command with argv[1..argc-1]; every message goes to console.
int run_qvlconv(int argc, const char* const* argv, std::FILE* console);

}  // namespace qvl
