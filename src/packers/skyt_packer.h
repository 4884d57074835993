// SKYT Packer: 8-byte sample records (packed_bytes.h) and tracks of one
// channel each, every order position naming its four.
//
//   0     31 sample records
//   248   8 zero bytes
//   256   "SKYT"
//   260   the song length less 1
//   261   for each position, its 4 track numbers (words, channel 1 first);
//         track 0 is silent and not stored, track n is the n-th stored
//   then  a zero byte, the tracks: 64 cells of 4 bytes each: the note
//         number (1 to 36, 0 for none), the sample, the effect, its
//         parameter
//   then  the samples' bytes, behind the highest track a position names.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_skyt_packer(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_skyt_packer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

}  // namespace qvl
