// The ProTracker note table: the finetune-0 periods of the three octaves
// that ProTracker plays, and the note nearest to any 12-bit period.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace qvl {

inline constexpr std::size_t kNoteCount = 36;

// The finetune-0 periods of notes 1 to 36, lowest note first.
inline constexpr std::array<std::uint16_t, kNoteCount> PeriodTable = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  // octave 1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  // octave 2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,  // octave 3
};

inline constexpr std::size_t kPeriodRange = 4096;  // periods are 12 bits
inline constexpr std::uint8_t kOffTableFlag = 0x80;

// The note (1 to 36) per period, with kOffTableFlag set for a period off the
// table; period 0 (no note) gives 0. The nearest note wins, on a tie the
// higher one. Built by the compiler in one sweep: the table runs from high
// periods to low, so as the period grows the nearest note only moves down,
// and it moves on a tie only when strictly nearer.
inline constexpr std::array<std::uint8_t, kPeriodRange> kNoteOfPeriod = [] {
  std::array<std::uint8_t, kPeriodRange> notes{};
  std::size_t nearest = kNoteCount - 1;
  for (unsigned period = 1; period < kPeriodRange; ++period) {
    while (nearest > 0 && 2 * period > PeriodTable[nearest] + PeriodTable[nearest - 1U]) {
      --nearest;
    }
    const bool exact = PeriodTable[nearest] == period;
    notes[period] = static_cast<std::uint8_t>((nearest + 1) | (exact ? 0 : kOffTableFlag));
  }
  return notes;
}();

static_assert(kNoteOfPeriod[0] == 0 && kNoteOfPeriod[856] == 1 && kNoteOfPeriod[113] == 36 &&
              kNoteOfPeriod[857] == (1 | kOffTableFlag));

// The note nearest to a non-zero 12-bit period. Used by tests.
constexpr std::uint8_t find_note(std::uint16_t period) {
  return kNoteOfPeriod[period & (kPeriodRange - 1)] & static_cast<std::uint8_t>(~kOffTableFlag);
}

// Used by tests.
constexpr bool is_table_period(std::uint16_t period) {
  return std::find(PeriodTable.begin(), PeriodTable.end(), period) != PeriodTable.end();
}

// The table period of a note from 1 to 36.
constexpr std::uint16_t note_period(std::uint8_t note) { return PeriodTable[note - 1U]; }

}  // namespace qvl
