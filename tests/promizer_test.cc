// Promizer 1.0c and 1.8a: converted, played alike by openmpt123 after the
// round trip and by xmp from the packed file, notes taken back from their
// finetuned periods; damaged and cut files refused by name.
#include <gtest/gtest.h>

#include "module_packers.h"
#include "song_packer_check.h"

namespace qvl::testing {
namespace {

// xmp reads 1.8a's patterns from the addresses of the first positions, one
// a pattern, which holds only while no position repeats a pattern before
// the last new one plays: the full song is given such an order for 1.8a.
std::vector<PackedSongCase> cases() {
  std::vector<PackedSongCase> all =
      packed_song_cases("PM10C", span_packer<build::pack_promizer_10c>, "Promizer 1.0c", "Promizer 1.0c");
  for (PackedSongCase& c :
       packed_song_cases("PM18A", span_packer<build::pack_promizer_18a>, "Promizer 1.8a", "Promizer 1.8a")) {
    if (c.name == "PM18A_full") {
      c.name = "PM18A_full_new_patterns_first";
      c.song.orders = {0, 1, 2, 3, 1};
    }
    all.push_back(std::move(c));
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Promizer, PackedSongTest, ::testing::ValuesIn(cases()),
                         PackedSongTest::name_of);

// Where the fields start behind each version's replay routine.
constexpr std::size_t kBase10c = 4452;
constexpr std::size_t kBase18a = 4456;
constexpr std::size_t kSongLength = 256;
constexpr std::size_t kAddresses = 258;
constexpr std::size_t kPatternData = 770;

// The routine is the mark: once it is there, a file that does not read is
// a damaged Promizer song, whatever is wrong.
std::vector<DamagedSongCase> damaged_cases() {
  const Bytes plain = test_song_module("full");
  const Bytes pm10c = build::pack_promizer_10c(plain);
  const Bytes pm18a = build::pack_promizer_18a(plain);
  const std::string p10 = "Promizer 1.0c";
  const std::string p18 = "Promizer 1.8a";
  return {
      {"PM10C_cut_by_one_byte", cut_to(pm10c, pm10c.size() - 1), p10},
      {"PM10C_cut_inside_the_routine", cut_to(pm10c, 2000), p10},
      {"PM10C_cut_inside_the_patterns", cut_to(pm10c, kBase10c + kPatternData + 100), p10},
      {"PM10C_cut_before_the_mark_ends", cut_to(pm10c, 30), ""},
      {"PM18A_cut_by_one_byte", cut_to(pm18a, pm18a.size() - 1), p18},
      {"PM18A_cut_inside_the_fields", cut_to(pm18a, kBase18a + 100), p18},
      {"PM18A_song_length_not_in_fours", with_word(pm18a, kBase18a + kSongLength, 5 * 4 + 1),
       p18},
      {"PM18A_no_song", with_word(pm18a, kBase18a + kSongLength, 0), p18},
      {"PM18A_pattern_past_the_data", with_word(pm18a, kBase18a + kAddresses + 2, 0x7FF8), p18},
      {"PM18A_cell_past_the_table", with_word(pm18a, kBase18a + kPatternData, 0xFFFF), p18},
      {"PM18A_volume_over_64", with_byte(pm18a, kBase18a + 8 + 3, 65), p18},
      {"PM18A_samples_before_the_cells", with_word(pm18a, kBase18a + 2, 0x0010), p18},
  };
}

INSTANTIATE_TEST_SUITE_P(Promizer, DamagedSongTest, ::testing::ValuesIn(damaged_cases()),
                         DamagedSongTest::name_of);

}  // namespace
}  // namespace qvl::testing
