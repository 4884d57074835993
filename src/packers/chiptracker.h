// ChipTracker (mark "KRIS"): a 31-sample tracker that stores tracks of one
// channel each, every order position naming its four by their offsets.
//
//   0     the title (22 bytes)
//   22    31 sample records of 30 bytes, as a module's but for the loop
//         start, which counts bytes; a name that starts with 1 is empty
//   952   "KRIS"
//   956   the song length, then the restart byte
//   958   128 positions of 4 track offsets (words, 256 bytes a track,
//         counted from the first track), channel 1 first
//   1982  2 bytes
//   1984  the tracks: 64 cells of 4 bytes: a note byte (72 + 2 n for note n
//         of the note table, 168 for none), the sample, the effect in the
//         low nibble, its parameter
//   then  the samples' bytes, behind the last track that a position names.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_chiptracker(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_chiptracker(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

}  // namespace qvl
