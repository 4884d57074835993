/*
 * Turns the 12-bit period of a cell into a note number through a 4096-entry table, filled once by
 * a nearest-period search over PeriodTable. A flag bit in the entry also tells whether the period
 * matched exactly, so one lookup serves both the note and the off-table count. Patterns are read,
 * converted in place and written one at a time.
 */
#include "target_module/patterns.h"

#include <algorithm>
#include <cstdlib>

#include "source_module/source_layout.h"

namespace qvl {
namespace {

constexpr std::size_t kPeriodRange = 4096;  // periods are 12 bits
constexpr std::uint8_t kOffTable = 0x80;    // flag beside the note number

std::uint8_t nearest_note(std::uint16_t period) {
  std::uint8_t best = 1;
  // Larger than any distance a 12-bit period can have, so the first table entry always replaces
  // it. Period 832 lies 24 from both 856 and 808 and ends as note 2.
  int best_distance = kPeriodRange;
  for (std::size_t i = 0; i < kNoteCount; ++i) {
    const int distance = std::abs(static_cast<int>(PeriodTable[i]) - period);
    // "<=" lets a later, higher note win a tie.
    if (distance <= best_distance) {
      best = static_cast<std::uint8_t>(i + 1);
      best_distance = distance;
    }
  }
  return best;
}

// Note number per period, with kOffTable set for periods off the table;
// entry 0 (no note) is 0.
struct NoteLookup {
  std::array<std::uint8_t, kPeriodRange> notes{};
  NoteLookup() {
    for (std::size_t period = 1; period < kPeriodRange; ++period) {
      const auto p = static_cast<std::uint16_t>(period);
      notes[period] =
          static_cast<std::uint8_t>(nearest_note(p) | (is_table_period(p) ? 0 : kOffTable));
    }
  }
};

const NoteLookup& note_lookup() {
  // Built on the first call and shared by later ones, so cells avoid the 36-step search.
  static const NoteLookup lookup;
  return lookup;
}

}  // namespace

bool is_table_period(std::uint16_t period) {
  return std::find(PeriodTable.begin(), PeriodTable.end(), period) != PeriodTable.end();
}

std::uint8_t find_note(std::uint16_t period) { return nearest_note(period); }

bool convert_cell(const std::uint8_t* source, std::uint8_t* target) {
  // The four bytes are read before any is written, because convert_patterns passes the same cell
  // as source and target. Hex bytes 13 58 4C 20 hold period 856 and become 01 14 0C 20.
  const std::uint8_t b0 = source[0];
  const std::uint8_t b1 = source[1];
  const std::uint8_t b2 = source[2];
  const std::uint8_t b3 = source[3];
  const unsigned period = ((b0 & 0x0FU) << 8) | b1;
  const std::uint8_t note = note_lookup().notes[period];
  target[0] = note & static_cast<std::uint8_t>(~kOffTable);
  target[1] = static_cast<std::uint8_t>((b0 & 0xF0) | (b2 >> 4));
  target[2] = b2 & 0x0F;
  target[3] = b3;
  return (note & kOffTable) == 0;
}

std::uint32_t convert_patterns(InputStream& input, OutputStream& output,
                               const SourceHeader& header) {
  const NoteLookup& lookup = note_lookup();
  std::uint32_t off_table = 0;
  std::array<std::uint8_t, kPatternSize> pattern{};
  for (unsigned number = 0; number <= header.highest_pattern; ++number) {
    // A pattern cut by the end of the input reads as zeros: empty cells.
    input.read(pattern);
    for (std::size_t cell = 0; cell < kPatternSize; cell += kCellSize) {
      std::uint8_t* bytes = pattern.data() + cell;
      const unsigned period = ((bytes[0] & 0x0FU) << 8) | bytes[1];
      // The shift leaves only the off-table flag, adding 1 or 0. It must run before convert_cell
      // overwrites the period.
      off_table += lookup.notes[period] >> 7;
      convert_cell(bytes, bytes);
    }
    output.write(pattern);
  }
  return off_table;
}

}  // namespace qvl
