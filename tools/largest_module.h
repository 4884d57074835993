// The largest module the converter takes: 256 patterns full of table notes,
// 31 samples of 65534 bytes, every other one looping. Used by the benchmarks.
#pragma once

#include "module_builder.h"

namespace qvl::build {

ModuleSpec largest_module();

}  // namespace qvl::build
