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

// The periods of notes 1 to 36 at each finetune, as ProTracker's player
// holds them: finetune 0 to 7, then -8 to -1 (finetune nibbles 8 to 15).
// Row 0 is PeriodTable. Some packers store a note as the period its
// sample's finetune makes of it.
inline constexpr std::size_t kFinetuneCount = 16;
inline constexpr std::array<std::array<std::uint16_t, kNoteCount>, kFinetuneCount>
    FinetunedPeriodTable = {{
        {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
         428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
         214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
        {850, 802, 757, 715, 674, 637, 601, 567, 535, 505, 477, 450,
         425, 401, 379, 357, 337, 318, 300, 284, 268, 253, 239, 225,
         213, 201, 189, 179, 169, 159, 150, 142, 134, 126, 119, 113},
        {844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447,
         422, 398, 376, 355, 335, 316, 298, 282, 266, 251, 237, 224,
         211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118, 112},
        {838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444,
         419, 395, 373, 352, 332, 314, 296, 280, 264, 249, 235, 222,
         209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118, 111},
        {832, 785, 741, 699, 660, 623, 588, 555, 524, 495, 467, 441,
         416, 392, 370, 350, 330, 312, 294, 278, 262, 247, 233, 220,
         208, 196, 185, 175, 165, 156, 147, 139, 131, 124, 117, 110},
        {826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437,
         413, 390, 368, 347, 328, 309, 292, 276, 260, 245, 232, 219,
         206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116, 109},
        {820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434,
         410, 387, 365, 345, 325, 307, 290, 274, 258, 244, 230, 217,
         205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115, 109},
        {814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431,
         407, 384, 363, 342, 323, 305, 288, 272, 256, 242, 228, 216,
         204, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114, 108},
        {907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480,
         453, 428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240,
         226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120},
        {900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477,
         450, 425, 401, 379, 357, 337, 318, 300, 284, 268, 253, 238,
         225, 212, 200, 189, 179, 169, 159, 150, 142, 134, 126, 119},
        {894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474,
         447, 422, 398, 376, 355, 335, 316, 298, 282, 266, 251, 237,
         223, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118},
        {887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470,
         444, 419, 395, 373, 352, 332, 314, 296, 280, 264, 249, 235,
         222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118},
        {881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467,
         441, 416, 392, 370, 350, 330, 312, 294, 278, 262, 247, 233,
         220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 123, 117},
        {875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463,
         437, 413, 390, 368, 347, 328, 309, 292, 276, 260, 245, 232,
         219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116},
        {868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460,
         434, 410, 387, 365, 345, 325, 307, 290, 274, 258, 244, 230,
         217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115},
        {862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457,
         431, 407, 384, 363, 342, 323, 305, 288, 272, 256, 242, 228,
         216, 203, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114},
    }};

static_assert(FinetunedPeriodTable[0] == PeriodTable);
// Each row runs from low notes to high; a finetune up (1 to 7) shortens
// every period, one down (8 to 15, -8 to -1) lengthens it.
static_assert([] {
  for (std::size_t finetune = 0; finetune < kFinetuneCount; ++finetune) {
    const auto& row = FinetunedPeriodTable[finetune];
    for (std::size_t note = 0; note < kNoteCount; ++note) {
      const bool up = finetune < kFinetuneCount / 2;
      if ((note > 0 && row[note] >= row[note - 1]) || (up && row[note] > PeriodTable[note]) ||
          (!up && row[note] <= PeriodTable[note])) {
        return false;
      }
    }
  }
  return true;
}());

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
