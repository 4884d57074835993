// Opening a command's input, with the rule that guards it: no output may
// replace the file it is made from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "io/file.h"
#include "io/report.h"

namespace qvl {

// Opens input_name for reading. Prints "Can't open %s!" when it cannot be
// opened, and "Can't overwrite the source %s!" when output_name names the
// same file (by any name or link); the result is then invalid.
OpenedFile open_source(const std::string& input_name, const std::string& output_name,
                       Report& report);

// Reads the whole of an opened Quarvel module, with the bound of the largest
// one the layout allows. Prints "Can't read %s!" when reading fails and
// "%s is too long for a Quarvel module: more than %d bytes!" when the input
// goes on behind that bound; the result is then empty.
std::optional<std::vector<std::uint8_t>> read_quarvel_input(const OpenedFile& source,
                                                            const std::string& input_name,
                                                            Report& report);

}  // namespace qvl
