// Pattern conversion: every 4-byte cell keeps its sample number, effect and
// parameter, and its period becomes the number of its note on the
// ProTracker note table.
#pragma once

#include <cstdint>
#include <optional>

#include "io/input_stream.h"
#include "io/output_stream.h"
#include "protracker/header.h"
#include "protracker/soundtracker.h"

namespace qvl {

// Converts one 4-byte source cell into a target cell. Returns false when its
// period is neither 0 nor a table period. Used by tests.
bool convert_cell(const std::uint8_t* source, std::uint8_t* target);

// Converts patterns 0 to the header's highest pattern, each read in the
// header's layout and written as a 4-channel pattern; the effects of a
// 15-sample module are translated from its dialect. Returns how many cells
// had a period off the table.
std::uint32_t convert_patterns(InputStream& input, OutputStream& output, const SourceHeader& header,
                               std::optional<SoundtrackerDialect> dialect = std::nullopt);

}  // namespace qvl
