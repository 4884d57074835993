// Pattern conversion: every 4-byte cell keeps its sample number, effect and
// parameter, and its period becomes a note number of the three-octave
// ProTracker note table.
#pragma once

#include <array>
#include <cstdint>

#include "io/input_stream.h"
#include "io/output_stream.h"
#include "source_module/source_header.h"

namespace qvl {

inline constexpr std::size_t kNoteCount = 36;

// The finetune-0 periods of notes 1 to 36, lowest note first.
inline constexpr std::array<std::uint16_t, kNoteCount> PeriodTable = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  // octave 1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  // octave 2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,  // octave 3
};

// The note (1 to 36) whose period is nearest to a non-zero 12-bit period; on
// a tie the higher note. Periods of the table give their own note.
std::uint8_t find_note(std::uint16_t period);

bool is_table_period(std::uint16_t period);

// Converts one 4-byte source cell into a target cell. Returns false when its
// period is neither 0 nor a table period.
bool convert_cell(const std::uint8_t* source, std::uint8_t* target);

// Converts patterns 0 to the header's highest pattern. Returns how many cells
// had a period off the table.
std::uint32_t convert_patterns(InputStream& input, OutputStream& output,
                               const SourceHeader& header);

}  // namespace qvl
