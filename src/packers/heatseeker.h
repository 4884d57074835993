// Heatseeker mc1.0: 8-byte sample records (packed_bytes.h), a module's
// song length, restart byte and order table, and the patterns' tracks
// squeezed.
//
//   0     31 sample records
//   248   the song length, 127, the order table (128)
//   378   the patterns, 0 to the highest entry of the order table, each as
//         its 4 tracks (channel 1 first), each 64 rows of 4-byte items:
//           a ProTracker cell;
//           0x80, 0 and a word n: this row and the n behind it are empty;
//           0xC0, 0 and a word 4 t: the track is the t-th stored
//           (pattern × 4 + channel), which is itself stored whole
//   then  the samples' bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_heatseeker(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_heatseeker(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

}  // namespace qvl
