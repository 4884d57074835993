// NoiseRunner: ProTracker's layout, "M.K." and all, with two parts
// re-encoded.
//
//   0     31 sample records of 16 bytes: 0, volume, the sample's address
//         (a longword), its length in words, the loop's address, the loop's
//         length in words, and the finetune as a word: -72 times it, the
//         offset of its row in the player's period table
//   950   song length, restart byte, order table, "M.K." as in ProTracker
//   1084  the patterns, whose cells hold: the effect × 4 (with arpeggio and
//         tone portamento traded: arpeggio is 3 × 4, tone portamento 0), the
//         parameter, the note (1 to 36) × 2, and the sample number × 8
//   then  the samples' bytes, in sample order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_noiserunner(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_noiserunner(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

}  // namespace qvl
