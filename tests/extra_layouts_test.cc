// StarTrekker Packer, Fuzzac Packer, Fuchs Tracker, XANN Packer and Game
// Music Creator: converted, played alike by openmpt123 after the round
// trip and read by xmp as that format; damaged and cut files refused by
// name where enough of the layout is left to tell it.
#include <gtest/gtest.h>

#include "extra_layouts.h"
#include "song_packer_check.h"

namespace qvl::testing {
namespace {

// The harness's packers take the module's bytes as they are.
template <Bytes (*pack)(std::span<const std::uint8_t>)>
Bytes tool(const Bytes& module) {
  return pack(module);
}

// What a format cannot hold, taken out of a test song so that the rest of
// it can be compared.
using SongFit = void (*)(build::ModuleSpec& song);

void as_it_is(build::ModuleSpec& /*song*/) {}

// The song with every effect that held(effect, parameter) refuses taken
// out of its cells.
template <typename Held>
void without_effects(build::ModuleSpec& song, Held held) {
  for (build::Pattern& pattern : song.patterns) {
    for (std::size_t cell = 0; cell < kCellsPerPattern; ++cell) {
      std::uint8_t* bytes = pattern.data() + cell * kCellSize;
      if (!held(static_cast<std::uint8_t>(bytes[2] & 0x0F), bytes[3])) {
        bytes[2] &= 0xF0;
        bytes[3] = 0;
      }
    }
  }
}

// No finetunes, and loops that run to their samples' ends from behind
// their first bytes (Fuchs Tracker, Game Music Creator).
void loops_to_the_end(build::ModuleSpec& song) {
  for (build::ModuleSample& sample : song.samples) {
    sample.finetune = 0;
    if (sample.loop_length_words > 1) {
      const std::uint32_t length = 2U * sample.length_words;
      const std::uint32_t start = sample.loop_start_words == 0 ? 2 : 2U * sample.loop_start_words;
      build::set_loop(sample, start, length - start);
    }
  }
}

// XANN Packer's codes hold no 7, 8, E0, E3 to E8, EC or EF.
void xann_effects(build::ModuleSpec& song) {
  without_effects(song, [](std::uint8_t effect, std::uint8_t parameter) {
    const std::uint8_t extended = parameter >> 4;
    return effect == 0xE ? extended == 1 || extended == 2 || extended == 9 || extended == 0xA ||
                               extended == 0xB || extended == 0xD || extended == 0xE
                         : effect != 0x7 && effect != 0x8;
  });
}

// Game Music Creator has effects 0, 1, 2, B, C (a volume up to 64), D,
// E00, E01 and F only.
void game_music_creator_fit(build::ModuleSpec& song) {
  loops_to_the_end(song);
  without_effects(song, [](std::uint8_t effect, std::uint8_t parameter) {
    return effect <= 2 || effect == 0xB || effect == 0xD || effect == 0xF ||
           (effect == 0xC && parameter <= kHighestVolume) || (effect == 0xE && parameter <= 1);
  });
}

// Which test songs each format holds: the sparse song plays sample 31,
// which Fuchs Tracker's 16 samples and Game Music Creator's 15 do not
// have. xmp puts a Fuchs Tracker loop start's word count in the high byte
// of the rebuilt record's word (256 times too far), so its sound is not
// compared.
std::vector<PackedSongCase> cases() {
  const struct {
    const char* variant;
    SongPackerTool pack;
    const char* format;
    const char* xmp_type;
    SongFit fit;
    bool sparse;
    bool xmp_renders_alike;
  } variants[] = {
      {"STP", tool<build::pack_startrekker_packer>, "StarTrekker Packer", "Startrekker Packer",
       as_it_is, true, true},
      {"FUZ", tool<build::pack_fuzzac_packer>, "Fuzzac Packer", "Fuzzac Packer", as_it_is, true,
       true},
      {"FCHS", tool<build::pack_fuchs_tracker>, "Fuchs Tracker", "Fuchs Tracker",
       loops_to_the_end, false, false},
      {"XANN", tool<build::pack_xann_packer>, "XANN Packer", "XANN Packer", xann_effects, true,
       true},
      {"GMC", tool<build::pack_game_music_creator>, "Game Music Creator", "Game Music Creator",
       game_music_creator_fit, false, true},
  };
  std::vector<PackedSongCase> all;
  for (const auto& v : variants) {
    for (PackedSongCase& c : packed_song_cases(v.variant, v.pack, v.format, v.xmp_type)) {
      if (!v.sparse && c.name.ends_with("_sparse")) {
        continue;
      }
      v.fit(c.song);
      c.xmp_renders_alike = v.xmp_renders_alike;
      all.push_back(std::move(c));
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(ExtraLayouts, PackedSongTest, ::testing::ValuesIn(cases()),
                         PackedSongTest::name_of);

Bytes packed(SongPackerTool pack, SongFit fit = as_it_is) {
  build::ModuleSpec song = packer_test_songs().front().song;
  fit(song);
  return pack(build::build_module(song));
}

// StarTrekker Packer: 268 the order list's size, 272 the pattern offsets,
// 784 the sample data's offset, 788 the patterns. Fuzzac: 2114 the song
// length, 2118 the first track entry. Fuchs Tracker: 112 the first
// position, 197 the pattern data's size. XANN: 518 the first record, 1084
// the patterns. Game Music Creator: 243 the song length, 244 the first
// position, 444 the patterns.
std::vector<DamagedSongCase> damaged_cases() {
  const Bytes star = packed(tool<build::pack_startrekker_packer>);
  const std::string stp = "StarTrekker Packer";
  const std::size_t sample_data = (std::size_t{star[784 + 2]} << 8) | star[784 + 3];
  const Bytes fuzzac = packed(tool<build::pack_fuzzac_packer>);
  const std::string fuz = "Fuzzac Packer";
  const Bytes fuchs = packed(tool<build::pack_fuchs_tracker>, loops_to_the_end);
  const std::string fchs = "Fuchs Tracker";
  const std::size_t inst_at =
      200 + ((std::size_t{fuchs[197]} << 16) | (std::size_t{fuchs[198]} << 8) | fuchs[199]);
  const Bytes xann = packed(tool<build::pack_xann_packer>, xann_effects);
  const std::string xann_packer = "XANN Packer";
  const Bytes gmc = packed(tool<build::pack_game_music_creator>, game_music_creator_fit);
  const std::string game_music_creator = "Game Music Creator";
  return {
      {"STP_cut_by_one_byte", cut_to(star, star.size() - 1), stp},
      {"STP_cut_inside_the_patterns", cut_to(star, 788 + 600), ""},
      {"STP_volume_over_64", with_byte(star, 20 + 3, 65), ""},
      {"STP_list_size_not_of_positions", with_word(star, 268, 6), ""},
      {"STP_offset_behind_the_last_position", with_word(star, 272 + 4 * 127 + 2, 4), ""},
      // The second position's pattern starts in the last cells before the
      // samples and runs into them.
      {"STP_pattern_running_into_the_samples",
       with_word(star, 272 + 4 + 2, static_cast<std::uint16_t>(sample_data - 300)), stp},
      {"STP_cell_the_packer_never_writes", with_byte(star, 788, 0x81), ""},
      {"FUZ_cut_by_one_byte", cut_to(fuzzac, fuzzac.size() - 1), fuz},
      {"FUZ_cut_inside_the_records", cut_to(fuzzac, 1000), fuz},
      {"FUZ_track_past_the_count", with_byte(fuzzac, 2118, 0xFF), fuz},
      {"FUZ_no_positions", with_byte(fuzzac, 2114, 0), fuz},
      {"FUZ_volume_over_64", with_byte(fuzzac, 6 + 67, 65), fuz},
      {"FCHS_cut_by_one_byte", cut_to(fuchs, fuchs.size() - 1), fchs},
      {"FCHS_cut_inside_the_patterns", cut_to(fuchs, 700), ""},
      {"FCHS_position_past_the_patterns", with_word(fuchs, 112, 99), ""},
      {"FCHS_no_inst_mark", with_byte(fuchs, inst_at, 'X'), fchs},
      {"XANN_cut_by_one_byte", cut_to(xann, xann.size() - 1), xann_packer},
      {"XANN_cut_inside_the_patterns", cut_to(xann, 1084 + 1500), ""},
      {"XANN_offset_no_pattern_has", with_word(xann, 2, 0x0400), ""},
      {"XANN_volume_over_64", with_byte(xann, 519, 65), ""},
      {"GMC_cut_by_one_byte", cut_to(gmc, gmc.size() - 1), game_music_creator},
      {"GMC_cut_inside_the_patterns", cut_to(gmc, 444 + 1500), ""},
      {"GMC_offset_of_no_whole_pattern", with_word(gmc, 244, 0x0401), ""},
      {"GMC_song_longer_than_100", with_byte(gmc, 243, 101), ""},
  };
}

INSTANTIATE_TEST_SUITE_P(ExtraLayouts, DamagedSongTest, ::testing::ValuesIn(damaged_cases()),
                         DamagedSongTest::name_of);

}  // namespace
}  // namespace qvl::testing
