// The formats that keep most of a module's shape: UNIC Tracker 1 (each of
// its marks) and 2, Images Music System, Soundtracker 2.6 and Ice Tracker,
// Wanton Packer, Eureka Packer, Module Protector, FC-M Packer, ChipTracker,
// SKYT Packer, Novotrade Packer, Zen Packer, Heatseeker, Titanics Player
// and Digital Illusions: converted, played alike by openmpt123
// after the round trip and read by xmp as that format; damaged and cut
// files refused by name.
#include <gtest/gtest.h>

#include "player.h"
#include "program_runner.h"
#include "song_packer_check.h"
#include "tracker_layouts.h"

namespace qvl::testing {
namespace {

using build::UnicMark;

// The harness's packers take the module's bytes as they are.
template <Bytes (*pack)(std::span<const std::uint8_t>)>
Bytes tool(const Bytes& module) {
  return pack(module);
}

template <UnicMark mark>
Bytes pack_unic(const Bytes& module) {
  return build::pack_unic_tracker(module, mark);
}

// What a format cannot hold, taken out of a test song so that the rest of
// it can be compared.
using SongFit = void (*)(build::ModuleSpec& song);

void as_it_is(build::ModuleSpec& /*song*/) {}

// UNIC keeps a loop start in words only where doubling it can be told
// back: even numbers of words. And xmp takes a UNIC file without ProTracker's
// mark only where no volume is above 64.
void even_loop_starts(build::ModuleSpec& song) {
  for (build::ModuleSample& sample : song.samples) {
    sample.loop_start_words = static_cast<std::uint16_t>(sample.loop_start_words & ~1U);
  }
  for (build::Pattern& pattern : song.patterns) {
    for (std::size_t cell = 0; cell < kCellsPerPattern; ++cell) {
      std::uint8_t* bytes = pattern.data() + cell * kCellSize;
      if ((bytes[2] & 0x0F) == 0xC && bytes[3] > kHighestVolume) {
        bytes[3] = kHighestVolume;
      }
    }
  }
}

// xmp takes a UNIC 2 file only where its sample test passes: it reads a
// cell's sample number from the wrong byte, which sample 20's bytes make
// harmless; and it wants bytes 20 to 23 of the patterns not all zero.
void unic_2_for_xmp(build::ModuleSpec& song) {
  even_loop_starts(song);
  if (song.samples[19].data.empty()) {
    build::set_sample_data(song.samples[19], std::vector<std::uint8_t>(16, 3));
  }
  build::put_cell(song.patterns[0], 1, 3, build::encode_cell(0, 0, 0xC, 0x21));
}

// Soundtracker 2.6 and Ice Tracker have no effects 5 to 9 and no
// extended effects but the filter.
void tracker_26_effects(build::ModuleSpec& song) {
  for (build::Pattern& pattern : song.patterns) {
    for (std::size_t cell = 0; cell < kCellsPerPattern; ++cell) {
      std::uint8_t* bytes = pattern.data() + cell * kCellSize;
      const std::uint8_t effect = bytes[2] & 0x0F;
      if ((effect >= 0x5 && effect <= 0x9) || (effect == 0xE && bytes[3] >= 0x10)) {
        bytes[2] &= 0xF0;
        bytes[3] = 0;
      }
    }
  }
}

// Images Music System has no finetunes.
void no_finetunes(build::ModuleSpec& song) {
  for (build::ModuleSample& sample : song.samples) {
    sample.finetune = 0;
  }
}

template <bool marked>
Bytes pack_protector(const Bytes& module) {
  return build::pack_module_protector(module, marked);
}

// Titanics Player has samples 1 to 15, without finetunes: a higher sample
// becomes the one 16 below it, where that one is empty.
void fifteen_samples(build::ModuleSpec& song) {
  no_finetunes(song);
  for (std::size_t high = 16; high < kSampleCount; ++high) {
    if (!song.samples[high].data.empty() && song.samples[high - 16].data.empty()) {
      song.samples[high - 16] = song.samples[high];
      song.samples[high] = build::ModuleSample{};
    }
  }
  for (build::Pattern& pattern : song.patterns) {
    for (std::size_t cell = 0; cell < kCellsPerPattern; ++cell) {
      std::uint8_t* bytes = pattern.data() + cell * kCellSize;
      bytes[0] &= 0x0F;  // the sample's high nibble
    }
  }
}

// Where xmp's sound is not compared: it reads a Wanton cell's sample
// number from the note byte (and so plays other samples), gives no
// finetune to Soundtracker 2.6's and Ice Tracker's samples (openmpt123,
// which plays those two itself, does: see below), and plays Images Music
// System notes lower than the replay routine's note table gives them.
std::vector<PackedSongCase> cases() {
  const struct {
    const char* variant;
    SongPackerTool pack;
    const char* format;
    const char* xmp_type;
    SongFit fit;
    bool xmp_renders_alike;
  } variants[] = {
      {"UNIC_protracker_mark", pack_unic<UnicMark::protracker>, "UNIC Tracker", "UNIC Tracker",
       even_loop_starts, true},
      {"UNIC_zero_mark", pack_unic<UnicMark::zeros>, "UNIC Tracker", "UNIC Tracker id0",
       even_loop_starts, true},
      {"UNIC_no_mark", pack_unic<UnicMark::none>, "UNIC Tracker", "UNIC Tracker noid",
       even_loop_starts, true},
      {"UNIC2", tool<build::pack_unic_tracker_2>, "UNIC Tracker 2", "Unic Tracker 2", unic_2_for_xmp,
       true},
      {"IMS", tool<build::pack_images_music_system>, "Images Music System", "Images Music System",
       no_finetunes, false},
      {"MTN", tool<build::pack_soundtracker_26>, "Soundtracker 2.6", "Soundtracker 2.6",
       tracker_26_effects, false},
      {"IT10", tool<build::pack_ice_tracker>, "Ice Tracker", "Ice Tracker", tracker_26_effects, false},
      {"WN", tool<build::pack_wanton_packer>, "Wanton Packer", "Wanton Packer", as_it_is, false},
      {"Eureka", tool<build::pack_eureka_packer>, "Eureka Packer", "Eureka Packer", as_it_is, true},
      {"MP", pack_protector<true>, "Module Protector", "Module Protector", as_it_is, true},
      {"MP_unmarked", pack_protector<false>, "Module Protector", "Module Protector noID",
       as_it_is, true},
      {"FCM", tool<build::pack_fc_m_packer>, "FC-M Packer", "FC-M Packer", as_it_is, true},
      {"KRIS", tool<build::pack_chiptracker>, "ChipTracker", "Chiptracker", as_it_is, true},
      {"SKYT", tool<build::pack_skyt_packer>, "SKYT Packer", "SKYT Packer", as_it_is, true},
      {"Novotrade", tool<build::pack_novotrade_packer>, "Novotrade Packer", "Novotrade Packer",
       no_finetunes, false},
      {"Zen", tool<build::pack_zen_packer>, "Zen Packer", "Zen Packer", as_it_is, true},
      {"Heatseeker", tool<build::pack_heatseeker>, "Heatseeker mc1.0", "Heatseeker 1.0", as_it_is,
       true},
      {"Titanics", tool<build::pack_titanics_player>, "Titanics Player", "Titanics Player",
       fifteen_samples, true},
      {"DI", tool<build::pack_digital_illusions>, "Digital Illusions", "Digital Illusions",
       as_it_is, true},
  };
  std::vector<PackedSongCase> all;
  for (const auto& v : variants) {
    for (PackedSongCase& c : packed_song_cases(v.variant, v.pack, v.format, v.xmp_type)) {
      v.fit(c.song);
      c.xmp_renders_alike = v.xmp_renders_alike;
      all.push_back(std::move(c));
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(TrackerLayouts, PackedSongTest, ::testing::ValuesIn(cases()),
                         PackedSongTest::name_of);

// The "UNIC" mark, which neither xmp nor openmpt123 takes: converted, and
// the rebuilt module plays as the plain song.
TEST(TrackerLayouts, UnicMarkConvertsAndPlaysAsThePlainSong) {
  for (const TestSong& test : packer_test_songs()) {
    build::ModuleSpec song = test.song;
    even_loop_starts(song);
    const Bytes plain = build::build_module(song);
    ScratchDirectory dir;
    write_bytes(dir / "plain.mod", plain);
    write_bytes(dir / "packed.unic", pack_unic<UnicMark::unic>(plain));
    const RunResult run = run_qvlconv({"packed.unic"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.output.starts_with(
        std::string(kBanner) +
        "The source is in the layout of UNIC Tracker; rebuilt as a ProTracker module\n"))
        << run.output;
    ASSERT_EQ(run_program(QVL2MOD_PATH, {"packed.qvl", "rebuilt.mod"}, dir.path()).status, 0);
    if (player_installed()) {
      EXPECT_EQ(render_with_player(dir / "plain.mod"), render_with_player(dir / "rebuilt.mod"))
          << test.name;
    }
  }
}

// openmpt123 plays Soundtracker 2.6 and Ice Tracker files itself, as
// those trackers did, effects they lack included: the module rebuilt from
// each plays as it plays the file.
TEST(TrackerLayouts, TrackTrackersRebuiltAsOpenmptPlaysThem) {
  if (!player_installed()) {
    GTEST_SKIP() << "openmpt123 is not installed";
  }
  for (const TestSong& test : packer_test_songs()) {
    for (const SongPackerTool pack :
         {tool<build::pack_soundtracker_26>, tool<build::pack_ice_tracker>}) {
      ScratchDirectory dir;
      write_bytes(dir / "song.mod", pack(build::build_module(test.song)));
      ASSERT_EQ(run_qvlconv({"song.mod"}, dir.path()).status, 0);
      ASSERT_EQ(run_program(QVL2MOD_PATH, {"song.qvl", "rebuilt.mod"}, dir.path()).status, 0);
      const auto from_file = render_with_player(dir / "song.mod");
      ASSERT_TRUE(from_file.has_value() && !from_file->empty());
      EXPECT_EQ(render_with_player(dir / "rebuilt.mod"), from_file) << test.name;
    }
  }
}

Bytes packed(SongPackerTool pack, SongFit fit = as_it_is) {
  build::ModuleSpec song = packer_test_songs().front().song;
  fit(song);
  return pack(build::build_module(song));
}

// Damage where the format's mark, or its tables, still name it: 1084 is
// the first cell (UNIC, Images Music System, Wanton), 952 the first track
// number (2.6), 252 Module Protector's song length, 292 FC-M's first
// position, 958 ChipTracker's first track offset and 1984 its first cell,
// 261 SKYT's first track number, 24 Novotrade's song length.
std::vector<DamagedSongCase> damaged_cases() {
  const Bytes unic = packed(pack_unic<UnicMark::unic>, even_loop_starts);
  const Bytes ims = packed(tool<build::pack_images_music_system>, no_finetunes);
  const Bytes mtn = packed(tool<build::pack_soundtracker_26>);
  const Bytes it10 = packed(tool<build::pack_ice_tracker>);
  const Bytes wn = packed(tool<build::pack_wanton_packer>);
  const Bytes eureka = packed(tool<build::pack_eureka_packer>);
  const Bytes protector = packed(pack_protector<true>);
  const Bytes fcm = packed(tool<build::pack_fc_m_packer>);
  const Bytes kris = packed(tool<build::pack_chiptracker>);
  const Bytes skyt = packed(tool<build::pack_skyt_packer>);
  const Bytes novotrade = packed(tool<build::pack_novotrade_packer>, no_finetunes);
  const Bytes zen = packed(tool<build::pack_zen_packer>);
  const Bytes heatseeker = packed(tool<build::pack_heatseeker>);
  const Bytes titanics = packed(tool<build::pack_titanics_player>, fifteen_samples);
  const Bytes illusions = packed(tool<build::pack_digital_illusions>);
  return {
      {"UNIC_cut_in_its_samples", cut_to(unic, unic.size() - 10), "UNIC Tracker"},
      {"UNIC_cut_in_its_patterns", cut_to(unic, 1500), "UNIC Tracker"},
      {"UNIC_note_off_the_table", with_byte(unic, 1084 + 3, 0x30), "UNIC Tracker"},
      {"IMS_cut_in_its_samples", cut_to(ims, ims.size() - 1), "Images Music System"},
      {"IMS_note_off_its_table", with_byte(ims, 1084, 0x30), "Images Music System"},
      {"MTN_cut_in_its_tracks", cut_to(mtn, 2000), "Soundtracker 2.6"},
      {"MTN_cut_in_its_samples", cut_to(mtn, mtn.size() - 1), "Soundtracker 2.6"},
      {"MTN_track_past_the_count", with_byte(mtn, 952, 0xFF), "Soundtracker 2.6"},
      {"IT10_cut_in_its_samples", cut_to(it10, it10.size() - 100), "Ice Tracker"},
      {"WN_cut_in_its_patterns", cut_to(wn, 3000), "Wanton Packer"},
      {"WN_sample_above_31", with_byte(wn, 1084 + 1, 40), "Wanton Packer"},
      {"Eureka_cut_in_its_samples", cut_to(eureka, eureka.size() - 1), "Eureka Packer"},
      {"MP_cut_in_its_samples", cut_to(protector, protector.size() - 1), "Module Protector"},
      {"MP_no_song", with_byte(protector, 4 + 248, 0), "Module Protector"},
      {"FCM_cut_in_its_patterns", cut_to(fcm, 2000), "FC-M Packer"},
      {"FCM_order_past_the_patterns", with_byte(fcm, 292, 0x90), "FC-M Packer"},
      {"KRIS_cut_in_its_tracks", cut_to(kris, 3000), "ChipTracker"},
      {"KRIS_track_between_two", with_word(kris, 958, 0x0080), "ChipTracker"},
      {"KRIS_note_off_the_table", with_byte(kris, 1984, 0x49), "ChipTracker"},
      {"SKYT_cut_in_its_samples", cut_to(skyt, skyt.size() - 1), "SKYT Packer"},
      {"SKYT_track_past_the_file", with_word(skyt, 261, 0x00F0), "SKYT Packer"},
      {"Novotrade_cut_in_its_samples", cut_to(novotrade, novotrade.size() - 1),
       "Novotrade Packer"},
      {"Novotrade_no_song", with_word(novotrade, 24, 0), "Novotrade Packer"},
      {"Zen_cut_in_its_samples", cut_to(zen, zen.size() - 1), "Zen Packer"},
      {"Heatseeker_cut_in_its_samples", cut_to(heatseeker, heatseeker.size() - 1),
       "Heatseeker mc1.0"},
      {"Titanics_cut_in_its_samples", cut_to(titanics, titanics.size() - 1), "Titanics Player"},
      {"DI_cut_in_its_samples", cut_to(illusions, illusions.size() - 1), "Digital Illusions"},
  };
}

INSTANTIATE_TEST_SUITE_P(TrackerLayouts, DamagedSongTest, ::testing::ValuesIn(damaged_cases()),
                         DamagedSongTest::name_of);

}  // namespace
}  // namespace qvl::testing
