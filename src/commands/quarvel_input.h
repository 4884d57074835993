// Reading a Quarvel module whole, as qvlinfo and qvl2mod do, never more
// than the largest one the layout allows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "io/file.h"
#include "io/report.h"

namespace qvl {

// Reads the whole of an opened Quarvel module, with the bound of the largest
// one the layout allows. Prints "Can't read %s!" when reading fails and
// "%s is too long for a Quarvel module: more than %d bytes!" when the input
// goes on behind that bound; the result is then empty.
std::optional<std::vector<std::uint8_t>> read_quarvel_input(const OpenedFile& source,
                                                            const std::string& input_name,
                                                            Report& report);

}  // namespace qvl
