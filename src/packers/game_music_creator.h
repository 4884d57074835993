// Game Music Creator: a song of 15 samples without finetunes, whose loops
// run to their samples' ends, with effects numbered its own way.
//
//   15 records of 16 bytes (the sample's address, the length in words, a
//   byte, the volume, the loop's address, the loop length in words, 2
//   bytes); 3 bytes; the song length (up to 100); 100 positions, each its
//   pattern's offset from the patterns' start (a word, 1024 a pattern);
//   the patterns from 444, up to the highest the positions name, plain but
//   for the effects; the samples.
//
// Its effects 3 to 8 are ProTracker's C, D, B, E0 (filter on), E0 (filter
// off) and F; the others keep their numbers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_game_music_creator(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_game_music_creator(std::span<const std::uint8_t> file,
                                std::vector<std::uint8_t>& module);

}  // namespace qvl
