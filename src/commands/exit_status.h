// The exit statuses of the three commands.
#pragma once

#include "io/program_entry.h"

namespace qvl {

// The target was written (qvlconv, qvl2mod), or the module has no problem
// (qvlinfo).
inline constexpr int kStatusSuccess = 0;
// Nothing was written: usage, open, read or source errors; for qvlinfo also
// a module with problems.
inline constexpr int kStatusRefused = 1;
static_assert(kStatusWithoutStandardDescriptors == kStatusRefused);
// The target could not be written; an earlier file of its name is kept.
inline constexpr int kStatusWriteFailed = 255;

}  // namespace qvl
