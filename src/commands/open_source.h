// Opening a command's input, with the rule that guards it: no output may
// replace the file it is made from.
#pragma once

#include <string>

#include "io/file.h"
#include "io/report.h"

namespace qvl {

// Opens input_name for reading. Prints "Can't open %s!" and the system's
// reason when it cannot be opened, and "Can't overwrite the source %s!" when output_name names the
// same file (by any name or link); the result is then invalid.
OpenedFile open_source(const std::string& input_name, const std::string& output_name,
                       Report& report);

}  // namespace qvl
