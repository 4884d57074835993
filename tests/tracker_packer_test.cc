// Tracker Packer 1, 2 and 3: the test songs packed in each layout convert,
// the rebuilt module plays as the plain song in openmpt123, and xmp reads
// the packed file as that layout and that song; damaged and cut files are
// refused by name.
#include <gtest/gtest.h>

#include <algorithm>

#include "module_packers.h"
#include "song_packer_check.h"

namespace qvl::testing {
namespace {

// xmp reads no Tracker Packer 2 or 3 file shorter than 1024 bytes, which
// the sparse song packs into: it gets zeros behind its samples, which
// qvlconv leaves unread as it does any bytes behind a packed song.
Bytes at_least_1024(Bytes bytes) {
  bytes.resize(std::max<std::size_t>(bytes.size(), 1024));
  return bytes;
}

Bytes pack1(const Bytes& module) { return build::pack_tracker_packer1(module); }
Bytes pack2(const Bytes& module) { return at_least_1024(build::pack_tracker_packer2(module)); }
Bytes pack3(const Bytes& module) { return at_least_1024(build::pack_tracker_packer3(module)); }

std::vector<PackedSongCase> cases() {
  std::vector<PackedSongCase> all = packed_song_cases({
      {"TrackerPacker1", pack1, "Tracker Packer 1", "Tracker Packer v1"},
      {"TrackerPacker2", pack2, "Tracker Packer 2", "Tracker Packer v2"},
      {"TrackerPacker3", pack3, "Tracker Packer 3", "Tracker Packer v3"},
  });
  for (PackedSongCase& c : all) {
    // xmp (libxmp 4.5) reads version 2's sample numbers from 16 on where
    // version 3 keeps them, in bit 6 of a cell's first byte, which holds
    // part of the note in version 2: the sparse song (sample 31, notes
    // past 31) sounds different there.
    c.xmp_renders_alike = c.name != "TrackerPacker2_sparse";
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(TrackerPacker, PackedSongTest, ::testing::ValuesIn(cases()),
                         PackedSongTest::name_of);

std::vector<DamagedSongCase> damaged_cases() {
  const Bytes one = pack1(test_song_module("full"));
  const Bytes two = pack2(test_song_module("full"));
  const Bytes three = pack3(test_song_module("full"));
  return {
      {"v1_cut_in_header", cut_to(one, 500), "Tracker Packer 1"},
      {"v1_cut_in_patterns", cut_to(one, 794 + 300), "Tracker Packer 1"},
      {"v1_cut_in_samples", cut_to(one, one.size() - 1), "Tracker Packer 1"},
      {"v1_pattern_past_the_samples", with_word(one, 282 + 4, 0x7FFF), "Tracker Packer 1"},
      {"v1_song_length_past_128", with_word(one, 280, 200), "Tracker Packer 1"},
      {"v2_cut_in_tracks", cut_to(two, 200), "Tracker Packer 2"},
      {"v2_cut_in_samples", cut_to(two, two.size() - 1), "Tracker Packer 2"},
      {"v2_sample_count_not_a_multiple", with_word(two, 28, 7 * 8 + 3), "Tracker Packer 2"},
      {"v3_cut_in_samples", cut_to(three, three.size() - 1), "Tracker Packer 3"},
      {"v3_finetune_past_15", with_byte(three, 30, 16), "Tracker Packer 3"},
  };
}

INSTANTIATE_TEST_SUITE_P(TrackerPacker, DamagedSongTest, ::testing::ValuesIn(damaged_cases()),
                         DamagedSongTest::name_of);

}  // namespace
}  // namespace qvl::testing
