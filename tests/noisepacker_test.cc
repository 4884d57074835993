// NoisePacker 1, 2 and 3: the test songs packed in each layout convert, the
// rebuilt module plays as the plain song in openmpt123, and xmp reads the
// packed file as that layout and that song; damaged and cut files are
// refused by name.
#include <gtest/gtest.h>

#include "module_packers.h"
#include "protracker/cell.h"
#include "song_packer_check.h"

namespace qvl::testing {
namespace {

Bytes pack1(const Bytes& module) { return build::pack_noisepacker1(module); }
Bytes pack2(const Bytes& module) { return build::pack_noisepacker2(module); }
Bytes pack3(const Bytes& module) { return build::pack_noisepacker3(module); }

// NoiseTracker's player, for which these layouts are made, has no tremolo
// (its effect 7 is the volume slide) and none of the extended E effects:
// the songs are checked without them.
build::ModuleSpec noisetracker_song(build::ModuleSpec song) {
  for (build::Pattern& pattern : song.patterns) {
    for (std::size_t at = 0; at < pattern.size(); at += kCellSize) {
      const std::uint8_t effect = pattern[at + 2] & 0x0F;
      if (effect == 0x7 || (effect == 0xE && (pattern[at + 3] & 0xF0) != 0)) {
        pattern[at + 2] &= 0xF0;
        pattern[at + 3] = 0;
      }
    }
  }
  return song;
}

std::vector<PackedSongCase> cases() {
  std::vector<PackedSongCase> all = packed_song_cases({
      {"NoisePacker1", pack1, "NoisePacker 1", "NoisePacker v1"},
      {"NoisePacker2", pack2, "NoisePacker 2", "NoisePacker v2"},
      {"NoisePacker3", pack3, "NoisePacker 3", "NoisePacker v3"},
  });
  for (PackedSongCase& c : all) {
    c.song = noisetracker_song(c.song);
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(NoisePacker, PackedSongTest, ::testing::ValuesIn(cases()),
                         PackedSongTest::name_of);

// The layout has no tag: a file damaged in its header no longer reads as
// NoisePacker's, and is refused as no module at all.
std::vector<DamagedSongCase> damaged_cases() {
  const Bytes full = build::build_module(noisetracker_song(
      packed_song_cases("x", pack2, "", "").front().song));
  const Bytes two = pack2(full);
  const Bytes three = pack3(full);
  // 7 samples of 16 bytes, then the order list's size, the restart word and
  // 5 positions: the track table starts at 8 + 112 + 4 + 10.
  constexpr std::size_t kTrackTable = 8 + 7 * 16 + 4 + 10;
  return {
      {"v2_cut_in_tracks", cut_to(two, kTrackTable + 32 + 100), "NoisePacker 2"},
      {"v2_cut_in_samples", cut_to(two, two.size() - 1), "NoisePacker 2"},
      {"v2_track_past_its_data", with_word(two, kTrackTable, 0xFFF0), ""},
      {"v3_cut_in_tracks", cut_to(three, kTrackTable + 32 + 20), "NoisePacker 3"},
      {"v3_cut_in_samples", cut_to(three, three.size() - 1), "NoisePacker 3"},
      {"v3_sample_count_tag_lost", with_byte(three, 1, 0x70), ""},
  };
}

INSTANTIATE_TEST_SUITE_P(NoisePacker, DamagedSongTest, ::testing::ValuesIn(damaged_cases()),
                         DamagedSongTest::name_of);

}  // namespace
}  // namespace qvl::testing
