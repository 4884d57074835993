// Fuchs Tracker: a song of 16 samples without finetunes, whose loops run
// to their samples' ends, in a header of its own.
//
//   the title (10 bytes); the size of all samples (a longword); 16
//   lengths, 16 volumes and 16 loop starts (words, in bytes; a loop start
//   of 0 is no loop); the song length (a word); 40 positions (words);
//   "SONG" at 192; the size of the pattern data (a longword); the
//   patterns, plain but for effect C's volume, kept in decimal digits;
//   "INST"; the samples.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_fuchs_tracker(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_fuchs_tracker(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

}  // namespace qvl
