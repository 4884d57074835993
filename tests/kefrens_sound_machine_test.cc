// Kefrens Sound Machine: a song it can hold converted, played alike by
// openmpt123 after the round trip; xmp takes the packed file as the format
// with the song's length; damaged and cut files refused by name where
// enough of the layout is left to tell it.
#include <gtest/gtest.h>

#include "module_packers.h"
#include "song_packer_check.h"

namespace qvl::testing {
namespace {

// The full test song as Kefrens Sound Machine can hold it: 15 samples, no
// finetunes, loops that run to their samples' ends and start behind their
// first bytes, no pattern break. xmp plays the format's samples with a
// fade-out of its own, so its sound is not compared.
std::vector<PackedSongCase> cases() {
  build::ModuleSpec song = packer_test_songs().front().song;
  for (build::ModuleSample& sample : song.samples) {
    sample.finetune = 0;
  }
  build::set_loop(song.samples[5], 2, 62);
  build::set_loop(song.samples[6], 40, 120);
  build::put_cell(song.patterns[1], 48, 2, build::encode_cell(0, 0, 0, 0));
  PackedSongCase c{"KSM_full_as_it_fits", song, span_packer<build::pack_kefrens_sound_machine>,
                   "Kefrens Sound Machine", "Kefrens Sound Machine"};
  c.xmp_renders_alike = false;
  return {c};
}

INSTANTIATE_TEST_SUITE_P(KefrensSoundMachine, PackedSongTest, ::testing::ValuesIn(cases()),
                         PackedSongTest::name_of);

constexpr std::size_t kTracks = 1536;

std::vector<DamagedSongCase> damaged_cases() {
  const Bytes song = build::pack_kefrens_sound_machine(
      build::build_module(cases().front().song));
  const std::string ksm = "Kefrens Sound Machine";
  return {
      {"cut_by_one_byte", cut_to(song, song.size() - 1), ksm},
      {"cut_inside_the_tracks", cut_to(song, kTracks + 500), ksm},
      {"cut_inside_the_header", cut_to(song, 1000), ""},
      {"note_off_the_table", with_byte(song, kTracks, 37), ""},
      {"volume_over_64", with_byte(song, 32 + 22, 65), ""},
  };
}

INSTANTIATE_TEST_SUITE_P(KefrensSoundMachine, DamagedSongTest,
                         ::testing::ValuesIn(damaged_cases()), DamagedSongTest::name_of);

}  // namespace
}  // namespace qvl::testing
