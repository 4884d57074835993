// Hornet Packer: converted, played alike by openmpt123 after the round trip
// and by xmp from the packed file; with its mark, any file that does not
// read is refused as a damaged Hornet Packer song.
#include <gtest/gtest.h>

#include "module_packers.h"
#include "song_packer_check.h"

namespace qvl::testing {
namespace {

INSTANTIATE_TEST_SUITE_P(HornetPacker, PackedSongTest,
                         ::testing::ValuesIn(packed_song_cases("HRT", span_packer<build::pack_hornet_packer>,
                                                               "Hornet Packer", "Hornet Packer")),
                         PackedSongTest::name_of);

constexpr std::size_t kFirstSample = 20;
constexpr std::size_t kPatterns = 1084;

std::vector<DamagedSongCase> damaged_cases() {
  const Bytes song = build::pack_hornet_packer(test_song_module("full"));
  const std::string hornet = "Hornet Packer";
  return {
      {"cut_by_one_byte", cut_to(song, song.size() - 1), hornet},
      {"cut_inside_the_patterns", cut_to(song, kPatterns + 1000), hornet},
      {"cut_before_the_mark", cut_to(song, 1000), ""},
      {"volume_over_64", with_byte(song, kFirstSample + 25, 65), hornet},
      {"finetune_over_15", with_byte(song, kFirstSample + 24, 16), hornet},
      {"note_off_the_table", with_byte(song, kPatterns + 1, 37 * 2), hornet},
      {"sample_over_31", with_byte(song, kPatterns, 32 * 2), hornet},
  };
}

INSTANTIATE_TEST_SUITE_P(HornetPacker, DamagedSongTest, ::testing::ValuesIn(damaged_cases()),
                         DamagedSongTest::name_of);

}  // namespace
}  // namespace qvl::testing
