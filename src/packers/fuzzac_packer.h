// Fuzzac Packer: a ProTracker song with its title dropped and its patterns
// stored as tracks.
//
//   "M1.0", 2 bytes; 31 records of 68 bytes (the name, 38 bytes, the
//   length, loop start and loop length in words, the finetune, the
//   volume); the song length; the number of tracks; 2 bytes; for each
//   channel, for each position, 4 bytes whose first is the track it plays;
//   the tracks, 64 plain cells each; "SEnd"; the samples.
//
// The other 3 bytes of a position's track entry are not known and not
// read (nor by other players). Patterns are numbered as they first play.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_fuzzac_packer(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_fuzzac_packer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

}  // namespace qvl
