// Images Music System: a ProTracker module's front (module_front.h) with
// 3-byte cells (three_byte_cells.h), from a game's replay routine.
//
//   0     the title, 31 sample records of 30 bytes (finetune always 0)
//   950   the song length, then 0 or 1
//   952   the order table
//   1080  the offset of the samples' bytes, a longword: 1084 + 768 bytes a
//         pattern, which gives the number of patterns
//   1084  the patterns, then the samples' bytes.
//
// Its notes reach an octave under ProTracker's, which the rebuilt module
// holds as those notes' periods (twice an octave higher's). A pattern break
// always goes to row 0 of the next position, whatever its parameter says.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_images_music_system(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_images_music_system(std::span<const std::uint8_t> file,
                                 std::vector<std::uint8_t>& module);

}  // namespace qvl
