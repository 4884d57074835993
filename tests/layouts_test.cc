// Every module packer's layout end to end, from the layouts' rows
// (tools/test_layouts.h): each test song a row holds, packed by the
// layout's packer for tests, in a scratch directory:
//   - qvlconv converts it with status 0 and names its format in the line
//     behind the banner;
//   - qvl2mod's module of that target renders, in openmpt123, the same PCM
//     as the plain song;
//   - Debian's xmp, the independent reader, takes the packed file as that
//     format ("Module type"), gives it the plain song's "Duration", and
//     renders the same PCM from it as from the plain song, where the row
//     says it reads the song so.
// Each damaged or cut file of a row is refused by name, status 1, no
// target.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "packed_streams.h"
#include "packers/song_packer.h"
#include "protracker/periods.h"
#include "player.h"
#include "program_runner.h"
#include "test_layouts.h"

namespace qvl::testing {
namespace {

namespace fs = std::filesystem;

using build::TestLayout;
using build::TestSong;

constexpr const char* kPackedName = "packed.song";
constexpr const char* kTargetName = "packed.qvl";

struct PackedSongCase {
  const TestLayout* layout;
  TestSong song;
};

void PrintTo(const PackedSongCase& c, std::ostream* out) {
  *out << c.layout->variant << "_" << build::test_song_name(c.song);
}

std::vector<PackedSongCase> packed_song_cases() {
  std::vector<PackedSongCase> cases;
  for (const TestLayout* layout : build::test_layouts()) {
    for (const TestSong song : build::kEndToEndSongs) {
      if (build::holds(layout->songs, song)) {
        cases.push_back({layout, song});
      }
    }
  }
  return cases;
}

class PackedSongTest : public ::testing::TestWithParam<PackedSongCase> {};

TEST_P(PackedSongTest, ConvertsAndPlaysAsThePlainSong) {
  const TestLayout& layout = *GetParam().layout;
  const TestSong song = GetParam().song;
  const Bytes plain = build::build_module(build::played_song(layout, song));
  Bytes packed = layout.pack(plain);
  packed.resize(std::max(packed.size(), layout.xmp_least_size));
  ScratchDirectory dir;
  write_bytes(dir / "plain.mod", plain);
  write_bytes(dir / kPackedName, packed);

  const RunResult run = run_qvlconv({kPackedName}, dir.path());
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string format_line = std::string("The source is in the layout of ") + layout.format +
                                  "; rebuilt as a ProTracker module\n";
  EXPECT_TRUE(run.output.starts_with(std::string(kBanner) + format_line)) << run.output;

  const RunResult back = run_program(QVL2MOD_PATH, {kTargetName, "rebuilt.mod"}, dir.path());
  ASSERT_EQ(back.status, 0) << back.output;
  if (player_installed()) {
    const auto original = render_with_player(dir / "plain.mod");
    const auto rebuilt = render_with_player(dir / "rebuilt.mod");
    ASSERT_TRUE(original.has_value() && rebuilt.has_value());
    EXPECT_FALSE(original->empty());
    EXPECT_TRUE(*original == *rebuilt) << "openmpt123 renders the rebuilt module differently";
  }

  if (layout.xmp_type == nullptr || !build::holds(layout.xmp_reads, song)) {
    return;
  }
  if (!xmp_installed()) {
    GTEST_SKIP() << "xmp is not installed";
  }
  const fs::path for_xmp = dir / "for_xmp.song";
  write_bytes(for_xmp,
              Bytes(packed.begin() + static_cast<std::ptrdiff_t>(layout.xmp_skips), packed.end()));
  EXPECT_EQ(xmp_info(for_xmp, "Module type  : "), layout.xmp_type);
  const std::string duration = xmp_info(dir / "plain.mod", "Duration     : ");
  EXPECT_FALSE(duration.empty());
  EXPECT_EQ(xmp_info(for_xmp, "Duration     : "), duration);
  if (build::holds(layout.xmp_sound, song)) {
    const auto original = render_with_xmp(dir / "plain.mod");
    const auto from_packed = render_with_xmp(for_xmp);
    ASSERT_TRUE(original.has_value() && from_packed.has_value());
    EXPECT_TRUE(*original == *from_packed) << "xmp renders the packed file differently";
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PackedSongTest, ::testing::ValuesIn(packed_song_cases()),
                         [](const auto& info) {
                           return std::string(info.param.layout->variant) + "_" +
                                  build::test_song_name(info.param.song);
                         });

std::vector<build::DamagedSong> damaged_song_cases() {
  std::vector<build::DamagedSong> cases;
  for (const TestLayout* layout : build::test_layouts()) {
    if (layout->damaged != nullptr) {
      for (build::DamagedSong& c : layout->damaged(*layout)) {
        cases.push_back(std::move(c));
      }
    }
  }
  return cases;
}

class DamagedSongTest : public ::testing::TestWithParam<build::DamagedSong> {};

TEST_P(DamagedSongTest, IsRefusedByName) {
  const build::DamagedSong& c = GetParam();
  ScratchDirectory dir;
  write_bytes(dir / kPackedName, c.bytes);
  const RunResult run = run_qvlconv({kPackedName}, dir.path());
  EXPECT_EQ(run.status, 1);
  const std::string refusal =
      c.format.empty() ? std::string(kPackedName) + " is not a ProTracker module!\n"
                       : std::string(kPackedName) + " is a damaged " + c.format + " module!\n";
  EXPECT_EQ(run.output, std::string(kBanner) + refusal);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{kPackedName});
}

INSTANTIATE_TEST_SUITE_P(Layouts, DamagedSongTest, ::testing::ValuesIn(damaged_song_cases()),
                         [](const auto& info) { return info.param.name; });

// openmpt123 plays Soundtracker 2.6 and Ice Tracker files itself, as
// those trackers did, effects they lack included: the module rebuilt from
// each plays as it plays the file.
TEST(TrackerLayouts, TrackTrackersRebuiltAsOpenmptPlaysThem) {
  if (!player_installed()) {
    GTEST_SKIP() << "openmpt123 is not installed";
  }
  for (const TestSong song : build::kEndToEndSongs) {
    for (const char* variant : {"MTN", "IT10"}) {
      ScratchDirectory dir;
      write_bytes(dir / "song.mod",
                  build::test_layout(variant).pack(build::build_module(build::test_song(song))));
      ASSERT_EQ(run_qvlconv({"song.mod"}, dir.path()).status, 0);
      ASSERT_EQ(run_program(QVL2MOD_PATH, {"song.qvl", "rebuilt.mod"}, dir.path()).status, 0);
      const auto from_file = render_with_player(dir / "song.mod");
      ASSERT_TRUE(from_file.has_value() && !from_file->empty());
      EXPECT_EQ(render_with_player(dir / "rebuilt.mod"), from_file) << build::test_song_name(song);
    }
  }
}

// The fuzzers start from a seed in every layout that the converter reads
// (make_seeds songs, whose whole seeds make_seeds mod gives the converter's
// fuzzers too): each is taken for its layout and rebuilt.
TEST(LayoutSeeds, EveryLayoutHasASeedThatRebuilds) {
  ScratchDirectory dir;
  ASSERT_EQ(run_native_program(MAKE_SEEDS_PATH, {"songs", dir.path().string()}, dir.path()).status,
            0);
  std::set<const SongPacker*> rebuilt;
  for (const std::string& name : dir.entries()) {
    if (name.starts_with("cut-")) {
      continue;
    }
    const Bytes seed = read_bytes(dir / name);
    const SongPacker* packer = find_song_packer(seed, seed.size());
    Bytes module;
    ASSERT_TRUE(packer != nullptr && packer->rebuild(seed, module)) << name;
    rebuilt.insert(packer);
  }
  for (const SongPacker* packer : song_packers()) {
    EXPECT_EQ(rebuilt.count(packer), 1U) << packer->name << " has no seed";
  }
}

// Soundtracker 2.6's and Ice Tracker's F with two digits plays the speeds
// by turns, row by row, the first digit first, on into the next patterns
// until another F: here pattern 1 is played once within such turns and
// once after F06 has ended them, and a row of four effects, where the
// rebuilt module can set no speed, keeps the speed of the row before, as
// openmpt123 plays it too.
build::ModuleSpec speeds_by_turns_song() {
  build::ModuleSpec song;
  std::vector<std::uint8_t> wave(64);
  for (std::size_t i = 0; i < wave.size(); ++i) {
    wave[i] = static_cast<std::uint8_t>(i * 8);
  }
  build::set_sample_data(song.samples[0], wave);
  build::set_loop(song.samples[0], 0, 64);
  song.patterns.resize(3);
  for (std::size_t p = 0; p < song.patterns.size(); ++p) {
    for (unsigned row = 0; row < kRowCount; row += 3) {
      build::put_cell(song.patterns[p], row, static_cast<unsigned>(row % 4),
                      build::encode_cell(PeriodTable[(row + p * 5) % kNoteCount], 1, 0, 0));
    }
  }
  build::put_cell(song.patterns[0], 2, 1, build::encode_cell(0, 0, 0xF, 0x24));
  for (unsigned channel = 0; channel < kChannelCount; ++channel) {
    build::put_cell(song.patterns[1], 7, channel, build::encode_cell(0, 0, 0xC, 0x30));
  }
  build::put_cell(song.patterns[2], 10, 3, build::encode_cell(0, 0, 0xF, 0x06));
  song.song_length = 4;
  song.orders = {0, 1, 2, 1};
  return song;
}

TEST(TrackerLayouts, SpeedsByTurnsPlayAsOpenmptPlaysThem) {
  if (!player_installed()) {
    GTEST_SKIP() << "openmpt123 is not installed";
  }
  for (const char* variant : {"MTN", "IT10"}) {
    ScratchDirectory dir;
    write_bytes(dir / "song.mod",
                build::test_layout(variant).pack(build::build_module(speeds_by_turns_song())));
    ASSERT_EQ(run_qvlconv({"song.mod"}, dir.path()).status, 0);
    ASSERT_EQ(run_program(QVL2MOD_PATH, {"song.qvl", "rebuilt.mod"}, dir.path()).status, 0);
    const auto from_file = render_with_player(dir / "song.mod");
    ASSERT_TRUE(from_file.has_value() && !from_file->empty());
    EXPECT_EQ(render_with_player(dir / "rebuilt.mod"), from_file) << variant;
  }
}

// ChipTracker's players read a file that ends inside its last sample where
// that is a tiny chip wave (here sample 5's 30 bytes): the target is the
// one of the whole file with the missing bytes silent.
TEST(ChipTracker, AFileEndingInsideATinyLastSampleConvertsWithTheRestSilent) {
  Bytes whole = build::test_layout("KRIS").pack(
      build::build_module(build::test_song(TestSong::many_cells)));
  constexpr std::size_t kMissing = 10;
  ScratchDirectory dir;
  write_bytes(dir / "cut.kris", build::cut_to(whole, whole.size() - kMissing));
  std::fill(whole.end() - kMissing, whole.end(), std::uint8_t{0});
  write_bytes(dir / "silent.kris", whole);
  const RunResult cut = run_qvlconv({"cut.kris"}, dir.path());
  ASSERT_EQ(cut.status, 0) << cut.output;
  ASSERT_EQ(run_qvlconv({"silent.kris"}, dir.path()).status, 0);
  EXPECT_EQ(read_bytes(dir / "cut.qvl"), read_bytes(dir / "silent.qvl"));
}

#if QVL_PROGRAMS_UNPACK
// A packed song in a gzip download: unpacked, then rebuilt, into the same
// target as the packed song itself gives.
TEST(ThePlayer, InAGzipFileUnpacksAndIsRebuilt) {
  const Bytes song = build::packed_song(build::test_layout("P61A_marked"));
  ScratchDirectory dir;
  write_bytes(dir / "song.p61", song);
  write_bytes(dir / "gzipped.gz", packed_by("gzip -9nc", song));
  const RunResult direct = run_qvlconv({"song.p61"}, dir.path());
  const RunResult gzipped = run_qvlconv({"gzipped.gz"}, dir.path());
  ASSERT_EQ(direct.status, 0) << direct.output;
  ASSERT_EQ(gzipped.status, 0) << gzipped.output;
  const std::string banner = kBanner;
  EXPECT_EQ(gzipped.output, banner + "The source is packed with gzip: Deflate; " +
                                std::to_string(song.size()) + " bytes unpacked\n" +
                                direct.output.substr(banner.size()));
  EXPECT_EQ(read_bytes(dir / "gzipped.qvl"), read_bytes(dir / "song.qvl"));
}
#endif

}  // namespace
}  // namespace qvl::testing
