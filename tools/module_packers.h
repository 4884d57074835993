// Writers of module packers' layouts, for the tests and the fuzzer's seeds:
// each takes a plain 31-sample, 4-channel module (as build_module makes
// one) and stores its song as that packer does, from the packer's layout as
// the public format notes give it. qvlconv's unpackers read these back; a
// second player (xmp) reading them as the same format with the same length
// is what shows that both follow the format and not each other.
#pragma once

#include <cstdint>
#include <vector>

#include "module_builder.h"

namespace qvl::build {

using Bytes = std::vector<std::uint8_t>;

// A plain module taken apart: its header, its patterns 0 to the highest
// that the played positions name, and its samples' bytes.
struct PlainSong {
  SourceHeader header;
  std::vector<Pattern> patterns;
  Bytes sample_data;
};

PlainSong read_plain_song(const Bytes& module);

// The distinct tracks (one channel of one pattern: 64 cells) of a song, and
// the track each channel of each pattern plays.
struct SongTracks {
  std::vector<std::array<std::uint8_t, kRowCount * kCellSize>> tracks;
  std::vector<std::array<std::uint16_t, kChannelCount>> of_pattern;
};

SongTracks split_tracks(const PlainSong& song);

void put_be16(Bytes& bytes, std::size_t at, std::uint32_t value);
void put_be32(Bytes& bytes, std::size_t at, std::uint32_t value);
void append_be16(Bytes& bytes, std::uint32_t value);
void append_be32(Bytes& bytes, std::uint32_t value);

// The 8-byte sample record without a name: length, finetune, volume, loop
// start and loop length, in words.
void append_packed_samples(Bytes& bytes, const SourceHeader& header);

Bytes pack_propacker_10(const Bytes& module);
Bytes pack_propacker_21(const Bytes& module);
Bytes pack_propacker_30(const Bytes& module);

Bytes pack_promizer_10c(const Bytes& module);
Bytes pack_promizer_18a(const Bytes& module);

Bytes pack_noiserunner(const Bytes& module);

Bytes pack_hornet_packer(const Bytes& module);

// Positions behind the song name the first pattern played, so a song whose
// last positions play that pattern is read as ending before them.
Bytes pack_pha_packer(const Bytes& module);

// For songs of 15 samples without finetunes, whose loops run to their
// samples' ends, and without pattern breaks.
Bytes pack_kefrens_sound_machine(const Bytes& module);

}  // namespace qvl::build
