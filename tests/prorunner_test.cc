// ProRunner 1 and 2: the test songs packed in each layout convert, the
// rebuilt module plays as the plain song in openmpt123, and xmp reads the
// packed file as that layout and that song; damaged and cut files are
// refused by name.
#include <gtest/gtest.h>

#include "module_packers.h"
#include "song_packer_check.h"

namespace qvl::testing {
namespace {

Bytes pack1(const Bytes& module) { return build::pack_prorunner1(module); }
Bytes pack2(const Bytes& module) { return build::pack_prorunner2(module); }

INSTANTIATE_TEST_SUITE_P(ProRunner, PackedSongTest,
                         ::testing::ValuesIn(packed_song_cases({
                             {"ProRunner1", pack1, "ProRunner 1", "Prorunner 1.0"},
                             {"ProRunner2", pack2, "ProRunner 2", "Prorunner 2.0"},
                         })),
                         PackedSongTest::name_of);

std::vector<DamagedSongCase> damaged_cases() {
  const Bytes one = pack1(test_song_module("full"));
  const Bytes two = pack2(test_song_module("full"));
  return {
      // Version 1: cut in the patterns and in the samples; a note number
      // past the table's 36.
      {"v1_cut_in_patterns", cut_to(one, 1084 + 2000), "ProRunner 1"},
      {"v1_cut_in_samples", cut_to(one, one.size() - 1), "ProRunner 1"},
      {"v1_note_past_the_table", with_byte(one, 1084 + 1, 37), "ProRunner 1"},
      // Version 2: cut in its header, its patterns and its samples; the
      // samples' offset inside the tables; a pattern's offset out of order.
      {"v2_cut_in_header", cut_to(two, 300), "ProRunner 2"},
      {"v2_cut_in_patterns", cut_to(two, 900), "ProRunner 2"},
      {"v2_cut_in_samples", cut_to(two, two.size() - 1), "ProRunner 2"},
      {"v2_samples_inside_tables", with_word(with_word(two, 4, 0), 6, 700), "ProRunner 2"},
      {"v2_pattern_offsets_out_of_order", with_word(two, 642 + 2, 0), "ProRunner 2"},
      {"v2_volume_past_64", with_byte(two, 8 + 3, 65), "ProRunner 2"},
  };
}

INSTANTIATE_TEST_SUITE_P(ProRunner, DamagedSongTest, ::testing::ValuesIn(damaged_cases()),
                         DamagedSongTest::name_of);

}  // namespace
}  // namespace qvl::testing
