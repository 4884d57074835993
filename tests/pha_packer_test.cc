// Pha Packer: converted, played alike by openmpt123 after the round trip
// and by xmp from the packed file; damaged and cut files refused by name
// where enough of the layout is left to tell it.
#include <gtest/gtest.h>

#include "module_packers.h"
#include "song_packer_check.h"

namespace qvl::testing {
namespace {

// No field is known to hold the song length: the song is taken to end at
// its last position that plays another pattern than the first one stored,
// so the sparse song (played 1, 0, 1) would lose its last position, in xmp
// as here. It is not among the cases.
std::vector<PackedSongCase> cases() {
  std::vector<PackedSongCase> all;
  for (PackedSongCase& c :
       packed_song_cases("PHA", span_packer<build::pack_pha_packer>, "Pha Packer", "Pha Packer")) {
    if (c.name != "PHA_sparse") {
      all.push_back(std::move(c));
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(PhaPacker, PackedSongTest, ::testing::ValuesIn(cases()),
                         PackedSongTest::name_of);

constexpr std::size_t kSamples = 960;

std::vector<DamagedSongCase> damaged_cases() {
  const Bytes song = build::pack_pha_packer(test_song_module("full"));
  const std::string pha = "Pha Packer";
  return {
      {"cut_by_one_byte", cut_to(song, song.size() - 1), pha},
      {"cut_inside_the_samples", cut_to(song, kSamples + 100), ""},
      {"volume_over_64", with_byte(song, 3, 65), ""},
      {"first_sample_not_at_960", with_word(song, 10, 0x03C2), ""},
      {"note_off_the_table", with_byte(song, kSamples + 912 + 1, 37 * 2), pha},
  };
}

INSTANTIATE_TEST_SUITE_P(PhaPacker, DamagedSongTest, ::testing::ValuesIn(damaged_cases()),
                         DamagedSongTest::name_of);

}  // namespace
}  // namespace qvl::testing
