// The qvlinfo command: shows what a Quarvel module holds and checks it
// against the layout its own header describes.
#pragma once

#include <cstdio>

namespace qvl {

// Statuses: 0 for a well-formed module, 1 for problems found or a file that
// cannot be read as one.
int run_qvlinfo(int argc, const char* const* argv, std::FILE* console);

}  // namespace qvl
