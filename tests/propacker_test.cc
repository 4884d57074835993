// ProPacker 1.0, 2.1 and 3.0: converted, played alike by openmpt123 after
// the round trip and by xmp from the packed file; damaged and cut files
// refused by name where enough of the layout is left to tell it.
#include <gtest/gtest.h>

#include "module_packers.h"
#include "song_packer_check.h"

namespace qvl::testing {
namespace {

// xmp gives a 1.0 sample whose loop starts at 0 a loop start of one word
// (it takes the field for a loop length), so its sound of a 1.0 file is
// not compared.
std::vector<PackedSongCase> cases() {
  const struct {
    const char* variant;
    SongPackerTool pack;
    const char* format;
    bool xmp_renders_alike;
  } variants[] = {
      {"PP10", span_packer<build::pack_propacker_10>, "ProPacker 1.0", false},
      {"PP21", span_packer<build::pack_propacker_21>, "ProPacker 2.1", true},
      {"PP30", span_packer<build::pack_propacker_30>, "ProPacker 3.0", true},
  };
  std::vector<PackedSongCase> all;
  for (const auto& v : variants) {
    for (PackedSongCase& c : packed_song_cases(v.variant, v.pack, v.format, v.format)) {
      c.xmp_renders_alike = v.xmp_renders_alike;
      all.push_back(std::move(c));
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(ProPacker, PackedSongTest, ::testing::ValuesIn(cases()),
                         PackedSongTest::name_of);

// The full test song: samples of 912 bytes, 5 positions; its 4 patterns
// hold tracks 0 to 15 at most.
constexpr std::size_t kSongLength = 248;
constexpr std::size_t kTracks = 762;

// Without a mark, a file is ProPacker's while its header and its tracks
// (2.1 and 3.0: with the table of cells) are there and agree; cut behind
// them it is a damaged song, spoilt in them it is no module at all.
std::vector<DamagedSongCase> damaged_cases() {
  const Bytes plain = test_song_module("full");
  const Bytes pp10 = build::pack_propacker_10(plain);
  const Bytes pp21 = build::pack_propacker_21(plain);
  const Bytes pp30 = build::pack_propacker_30(plain);
  return {
      {"PP10_cut_by_one_byte", cut_to(pp10, pp10.size() - 1), "ProPacker 1.0"},
      {"PP10_cut_inside_the_samples", cut_to(pp10, pp10.size() - 500), "ProPacker 1.0"},
      {"PP10_cut_inside_the_tracks", cut_to(pp10, kTracks + 300), ""},
      {"PP21_cut_by_one_byte", cut_to(pp21, pp21.size() - 1), "ProPacker 2.1"},
      {"PP21_cut_inside_the_samples", cut_to(pp21, pp21.size() - 500), "ProPacker 2.1"},
      {"PP30_cut_by_one_byte", cut_to(pp30, pp30.size() - 1), "ProPacker 3.0"},
      {"PP30_cut_inside_the_header", cut_to(pp30, kTracks - 10), ""},
      {"PP30_song_length_0", with_byte(pp30, kSongLength, 0), ""},
      {"PP21_volume_over_64", with_byte(pp21, 3, 65), ""},
      {"PP21_finetune_over_15", with_byte(pp21, 2, 16), ""},
  };
}

INSTANTIATE_TEST_SUITE_P(ProPacker, DamagedSongTest, ::testing::ValuesIn(damaged_cases()),
                         DamagedSongTest::name_of);

}  // namespace
}  // namespace qvl::testing
