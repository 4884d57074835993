// The qvlinfo command: shows what a Quarvel module holds and checks it
// against the layout its own header describes.
#pragma once

#include <cstdio>

namespace qvl {

// Returns kStatusSuccess for a well-formed module, kStatusRefused for
// problems found or a file that cannot be read as one (exit_status.h).
int run_qvlinfo(int argc, const char* const* argv, std::FILE* console);

}  // namespace qvl
