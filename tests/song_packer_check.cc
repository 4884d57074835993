#include "song_packer_check.h"

#include <filesystem>
#include <optional>

#include "player.h"
#include "program_runner.h"
#include "protracker/periods.h"

// A family's test file instantiates these; a build without any family
// instantiates none, which is no fault.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PackedSongTest);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DamagedSongTest);

namespace qvl::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPackedName = "packed.song";
constexpr const char* kTargetName = "packed.qvl";

std::vector<std::uint8_t> wave(std::size_t count, unsigned step, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<std::uint8_t>(seed + step * i + (i * i >> 4));
  }
  return bytes;
}

// Effects that every player plays alike in a ProTracker song, with
// parameters a packer keeps: one nibble for the volume slides. The notes
// they are given (7 to 30) keep arpeggios and slides on the note table,
// where players differ.
constexpr std::array<std::array<std::uint8_t, 2>, 17> kEffects = {{
    {0x0, 0x34},  // arpeggio, which stays on the note table
    {0x1, 0x02},  // portamento up
    {0x2, 0x03},  // portamento down
    {0x3, 0x08},  // tone portamento
    {0x4, 0x46},  // vibrato
    {0x5, 0x02},  // tone portamento and volume slide down
    {0x6, 0x20},  // vibrato and volume slide up
    {0x7, 0x34},  // tremolo
    {0xA, 0x04},  // volume slide down
    {0xA, 0x30},  // volume slide up
    {0xC, 0x20},  // volume
    {0xE, 0x12},  // fine portamento up
    {0xE, 0x23},  // fine portamento down
    {0xE, 0xA2},  // fine volume up
    {0xE, 0xB1},  // fine volume down
    {0xE, 0xC3},  // note cut
    {0xE, 0xD2},  // note delay
}};

// Four patterns played 0, 1, 2, 1, 3: notes in every channel, effects,
// a pattern break in pattern 1 with notes behind it that never play, a
// cell that repeats for eight rows, a channel empty but for its first and
// last rows. Sample 4 has bytes but is never played; sample 5 is empty.
build::ModuleSpec full_song() {
  build::ModuleSpec spec;
  spec.title = "packer check";
  build::set_sample_data(spec.samples[0], wave(200, 37, 1));
  spec.samples[0].name = "one-shot";
  build::set_sample_data(spec.samples[1], wave(128, 23, 2));
  build::set_loop(spec.samples[1], 32, 96);
  spec.samples[1].volume = 48;
  build::set_sample_data(spec.samples[2], wave(300, 11, 3));
  build::set_loop(spec.samples[2], 100, 200);
  spec.samples[2].finetune = 5;
  build::set_sample_data(spec.samples[3], wave(60, 5, 4));
  spec.samples[3].name = "unused";
  build::set_sample_data(spec.samples[5], wave(64, 29, 6));
  build::set_loop(spec.samples[5], 0, 64);
  spec.samples[5].finetune = 0x0E;
  spec.samples[5].volume = 40;
  build::set_sample_data(spec.samples[6], wave(160, 17, 7));
  build::set_loop(spec.samples[6], 40, 60);  // bytes behind the loop are never heard
  constexpr std::array<std::uint8_t, 5> kPlayed = {1, 2, 3, 6, 7};

  for (unsigned p = 0; p < 4; ++p) {
    build::Pattern pattern{};
    for (unsigned row = 0; row < 64; ++row) {
      for (unsigned channel = 0; channel < 4; ++channel) {
        if (p == 3 && channel == 1 && row != 0 && row != 63) {
          continue;
        }
        if ((row + channel * 3 + p) % 4 == 0) {
          const auto& effect = kEffects[(row / 4 + channel + p * 5) % kEffects.size()];
          build::put_cell(pattern, row, channel,
                          build::encode_cell(PeriodTable[6 + (row * 7 + channel * 5 + p * 3) % 24],
                                             kPlayed[(row + channel + p) % kPlayed.size()],
                                             effect[0], effect[1]));
        } else if ((row + channel) % 7 == 3) {
          build::put_cell(pattern, row, channel,
                          build::encode_cell(0, 0, 0xC, static_cast<std::uint8_t>(row % 48)));
        }
      }
    }
    if (p == 2) {
      for (unsigned row = 40; row < 48; ++row) {
        build::put_cell(pattern, row, 3, build::encode_cell(PeriodTable[20], 2, 0x4, 0x35));
      }
    }
    spec.patterns.push_back(pattern);
  }
  build::put_cell(spec.patterns[0], 0, 0, build::encode_cell(PeriodTable[12], 1, 0xF, 0x05));
  build::put_cell(spec.patterns[1], 48, 2, build::encode_cell(0, 0, 0xD, 0x00));
  build::put_cell(spec.patterns[1], 9, 1, build::encode_cell(0, 3, 0x0, 0x00));  // sample alone
  spec.song_length = 5;
  spec.orders = {0, 1, 2, 1, 3};
  return spec;
}

// Two patterns played 1, 0, 1, with few notes: sample 31 (a sample number
// of five bits) holds the same bytes as sample 1, channel 0 repeats one
// cell for sixteen rows, channel 1 plays its first and last rows only, and
// channel 3 plays the same four rows twice.
build::ModuleSpec sparse_song() {
  build::ModuleSpec spec;
  spec.title = "sparse";
  build::set_sample_data(spec.samples[0], wave(90, 41, 9));
  build::set_loop(spec.samples[0], 30, 60);
  spec.samples[30] = spec.samples[0];
  spec.samples[30].volume = 20;
  build::set_sample_data(spec.samples[9], wave(50, 13, 10));
  for (unsigned p = 0; p < 2; ++p) {
    build::Pattern pattern{};
    for (unsigned row = 0; row < 16; ++row) {
      build::put_cell(pattern, row, 0, build::encode_cell(PeriodTable[p * 12 + 3], 31, 0xA, 0x01));
    }
    build::put_cell(pattern, 0, 1, build::encode_cell(PeriodTable[30], 10, 0, 0));
    build::put_cell(pattern, 63, 1, build::encode_cell(PeriodTable[2], 1, 0xC, 0x30));
    for (unsigned row = 0; row < 64; row += 8) {
      build::put_cell(pattern, row, 2, build::encode_cell(0, 0, 0xE, 0xA1));
    }
    for (unsigned start : {10u, 30u}) {
      for (unsigned row = 0; row < 4; ++row) {
        build::put_cell(pattern, start + row, 3,
                        build::encode_cell(PeriodTable[35 - row], 1 + 30 * (row % 2), 0x1, 0x01));
      }
    }
    spec.patterns.push_back(pattern);
  }
  spec.song_length = 3;
  spec.orders = {1, 0, 1};
  return spec;
}

}  // namespace

const std::vector<TestSong>& packer_test_songs() {
  static const std::vector<TestSong> songs = {{"full", full_song()}, {"sparse", sparse_song()}};
  return songs;
}

Bytes test_song_module(const std::string& name) {
  for (const TestSong& song : packer_test_songs()) {
    if (song.name == name) {
      return build::build_module(song.song);
    }
  }
  ADD_FAILURE() << "no test song " << name;
  return {};
}

std::vector<PackedSongCase> packed_song_cases(const std::string& variant, SongPackerTool pack,
                                              const std::string& format,
                                              const std::string& xmp_type) {
  std::vector<PackedSongCase> cases;
  for (const TestSong& song : packer_test_songs()) {
    cases.push_back({variant + "_" + song.name, song.song, pack, format, xmp_type});
  }
  return cases;
}

std::vector<PackedSongCase> packed_song_cases(const std::vector<PackedSongVariant>& variants) {
  std::vector<PackedSongCase> cases;
  for (const PackedSongVariant& v : variants) {
    for (PackedSongCase& c : packed_song_cases(v.variant, v.pack, v.format, v.xmp_type)) {
      cases.push_back(std::move(c));
    }
  }
  return cases;
}

Bytes cut_to(Bytes bytes, std::size_t keep) {
  bytes.resize(std::min(bytes.size(), keep));
  return bytes;
}

Bytes with_byte(Bytes bytes, std::size_t offset, std::uint8_t value) {
  bytes.at(offset) = value;
  return bytes;
}

Bytes with_word(Bytes bytes, std::size_t offset, std::uint16_t value) {
  bytes.at(offset) = static_cast<std::uint8_t>(value >> 8);
  bytes.at(offset + 1) = static_cast<std::uint8_t>(value);
  return bytes;
}

TEST_P(PackedSongTest, ConvertsAndPlaysAsThePlainSong) {
  const PackedSongCase& c = GetParam();
  const Bytes plain = build::build_module(c.song);
  const Bytes packed = c.pack(plain);
  ScratchDirectory dir;
  write_bytes(dir / "plain.mod", plain);
  write_bytes(dir / kPackedName, packed);

  const RunResult run = run_qvlconv({kPackedName}, dir.path());
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string format_line =
      "The source is in the layout of " + c.format + "; rebuilt as a ProTracker module\n";
  EXPECT_TRUE(run.output.starts_with(std::string(kBanner) + format_line)) << run.output;

  const RunResult back =
      run_program(QVL2MOD_PATH, {kTargetName, "rebuilt.mod"}, dir.path());
  ASSERT_EQ(back.status, 0) << back.output;
  if (player_installed()) {
    const auto original = render_with_player(dir / "plain.mod");
    const auto rebuilt = render_with_player(dir / "rebuilt.mod");
    ASSERT_TRUE(original.has_value() && rebuilt.has_value());
    EXPECT_FALSE(original->empty());
    EXPECT_TRUE(*original == *rebuilt) << "openmpt123 renders the rebuilt module differently";
  }

  if (!xmp_installed()) {
    GTEST_SKIP() << "xmp is not installed";
  }
  const fs::path for_xmp = dir / "for_xmp.song";
  write_bytes(for_xmp, Bytes(packed.begin() + static_cast<std::ptrdiff_t>(c.xmp_skips),
                             packed.end()));
  EXPECT_EQ(xmp_info(for_xmp, "Module type  : "), c.xmp_type);
  const std::string duration = xmp_info(dir / "plain.mod", "Duration     : ");
  EXPECT_FALSE(duration.empty());
  EXPECT_EQ(xmp_info(for_xmp, "Duration     : "), duration);
  if (c.xmp_renders_alike) {
    const auto original = render_with_xmp(dir / "plain.mod");
    const auto from_packed = render_with_xmp(for_xmp);
    ASSERT_TRUE(original.has_value() && from_packed.has_value());
    EXPECT_TRUE(*original == *from_packed) << "xmp renders the packed file differently";
  }
}

TEST_P(DamagedSongTest, IsRefusedByName) {
  const DamagedSongCase& c = GetParam();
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

}  // namespace qvl::testing
