// The qvlconv command: banner, argument, names, files, conversion, status.
#pragma once

#include <cstdio>

namespace qvl {

// Runs the command with argv[1..argc-1]; every message goes to console.
// Returns its exit status (exit_status.h).
int run_qvlconv(int argc, const char* const* argv, std::FILE* console);

}  // namespace qvl
