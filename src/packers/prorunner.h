// ProRunner's two layouts of a ProTracker song.
//
// Version 1 ("SNT." where "M.K." stands) keeps the module's layout but
// stores each cell as sample number, note number (1 to 36), effect and
// parameter, with a pattern break's row counted in binary.
//
// Version 2 ("SNT!" at the start) drops the title and the sample names,
// keeps 8 bytes of each sample, and packs each cell into 3 bytes, 1 byte
// for an empty cell, or 1 byte that repeats the channel's last cell:
//
//   0     "SNT!"
//   4     offset of the sample data, 32 bits
//   8     31 samples: length, finetune, volume, loop start, loop length
//   256   song length, restart byte, 128 order positions
//   386   per position, where a pattern break lands in the next pattern
//   642   64 offsets of patterns, from 770
//   770   the patterns, then the samples
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool matches_prorunner1(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_prorunner1(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

bool matches_prorunner2(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_prorunner2(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

}  // namespace qvl
