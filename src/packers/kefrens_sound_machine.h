// Kefrens Sound Machine: a song of 15 samples kept as tracks of one
// channel each, every order position naming four of them.
//
//   0     "M.", the title (13 bytes), "a"
//   32    15 sample records of 32 bytes: 16 bytes unknown, the sample's
//         address (a longword), its length in bytes, volume, a byte
//         unknown, the loop start in bytes (0: no loop; a loop runs to the
//         sample's end), 6 bytes unknown
//   512   the tracks of each position, 4 bytes (channel 1 to 4), the list
//         ending with a position whose first byte is 0xFF
//   1536  the tracks, 64 cells of 3 bytes: the note (1 to 36, 0 none), the
//         sample number and effect (a nibble each), the parameter. The
//         volume slide is stored as effect D.
//   then  the samples' bytes, in sample order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_kefrens_sound_machine(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_kefrens_sound_machine(std::span<const std::uint8_t> file,
                                   std::vector<std::uint8_t>& module);

}  // namespace qvl
