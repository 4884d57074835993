// A plain module taken apart for the packers of ProPacker, Promizer, Pha
// Packer, NoiseRunner, Hornet Packer and Kefrens Sound Machine in
// tools/module_packers.h: its header, its patterns as they are stored and
// its samples' bytes, and the distinct tracks that its patterns are made of.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "module_builder.h"
#include "plain_song.h"

namespace qvl::build {

using Bytes = std::vector<std::uint8_t>;

// Its header, its patterns 0 to the highest that its order table names,
// and its samples' bytes.
struct ModuleParts {
  SourceHeader header;
  std::vector<Pattern> patterns;
  Bytes sample_data;
};

ModuleParts take_apart(std::span<const std::uint8_t> module);

// The distinct tracks (one channel of one pattern: 64 cells) of a song, and
// the track each channel of each pattern plays.
struct SongTracks {
  std::vector<std::array<std::uint8_t, kRowCount * kCellSize>> tracks;
  std::vector<std::array<std::uint16_t, kChannelCount>> of_pattern;
};

SongTracks split_tracks(const ModuleParts& song);

// The 8-byte sample record without a name: length, finetune, volume, loop
// start and loop length, in words.
void put_packed_samples(Bytes& bytes, const SourceHeader& header);

}  // namespace qvl::build
