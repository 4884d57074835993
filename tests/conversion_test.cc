// Whole conversions through the built program: the report and every byte
// of the target.
#include <gtest/gtest.h>

#include "e2e_fixtures.h"
#include "program_runner.h"

namespace qvl::testing {
namespace {

namespace fs = std::filesystem;

void put_le16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_record(std::vector<std::uint8_t>& out, std::uint16_t paragraph, std::uint16_t last,
                std::uint8_t volume, std::uint8_t finetune, std::uint16_t distance,
                std::uint16_t flag) {
  put_le16(out, paragraph);
  put_le16(out, last);
  out.push_back(volume);
  out.push_back(finetune);
  put_le16(out, distance);
  put_le16(out, flag);
}

// The target of tiny_song(), written out by hand.
std::vector<std::uint8_t> tiny_song_target() {
  std::vector<std::uint8_t> out;
  put_record(out, 92, 3, 64, 0, 4, 0);     // 4 bytes at 1472
  put_record(out, 93, 5, 33, 0x0F, 4, 1);  // 12 zeros, then 6 bytes at 1488
  for (int i = 3; i <= 31; ++i) {
    put_record(out, 94, 0, 64, 0, 0, 0);  // 10 zeros, then nothing at 1504
  }
  out.push_back(1);                   // song length
  out.push_back(0);                   // highest pattern
  out.insert(out.end(), 128 + 8, 0);  // order table and filler
  std::vector<std::uint8_t> pattern(1024, 0);
  pattern[0] = 1;
  pattern[1] = 1;
  pattern[2] = 0xC;
  pattern[3] = 0x20;
  out.insert(out.end(), pattern.begin(), pattern.end());
  for (const std::uint8_t b : {40, 30, 20, 10}) {
    out.push_back(b ^ 0x80);
  }
  out.insert(out.end(), 12, 0);
  for (const std::uint8_t b : {6, 5, 4, 3, 2, 1}) {
    out.push_back(b ^ 0x80);
  }
  out.insert(out.end(), 10, 0);
  return out;
}

TEST(Conversion, TinySongByteForByte) {
  ScratchDirectory dir;
  const auto module = build::build_module(tiny_song());
  write_bytes(dir / "TINY.MOD", module);
  const RunResult run = run_qvlconv({"TINY.MOD"}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, std::string(kBanner) +
                            "Processing song tiny\n"
                            "Song includes following samples:\n"
                            "1: one-shot\n"
                            "2: loop\n"
                            "\n"
                            "Converting sample data...\n"
                            "Converting patterns...\n"
                            "Converting samples...\n"
                            "Done.\n");
  EXPECT_EQ(read_bytes(dir / "TINY.qvl"), tiny_song_target());
  EXPECT_EQ(read_bytes(dir / "TINY.MOD"), module);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"TINY.MOD", "TINY.qvl"}));
}

TEST(Conversion, OrderTableAndPatternCount) {
  // Song length 3 naming 0, 5, 3: patterns 0 to 5 are converted, six in all.
  auto spec = tiny_song();
  spec.song_length = 3;
  spec.orders[1] = 5;
  spec.orders[2] = 3;
  spec.patterns.resize(6);
  for (std::size_t i = 0; i < 6; ++i) {
    build::put_cell(spec.patterns[i], 1, 1,
                    build::encode_cell(113, static_cast<std::uint8_t>(i), 0, 0));
  }
  ScratchDirectory dir;
  write_bytes(dir / "SONG.MOD", build::build_module(spec));
  const RunResult run = run_qvlconv({"SONG.MOD"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.output;
  const auto target = read_bytes(dir / "SONG.qvl");
  ASSERT_EQ(target.size(), 448U + 6 * 1024 + 4 + 12 + 6 + 10);
  EXPECT_EQ(target[310], 3);
  EXPECT_EQ(target[311], 5);
  EXPECT_EQ(std::vector<std::uint8_t>(target.begin() + 312, target.begin() + 316),
            (std::vector<std::uint8_t>{0, 5, 3, 0}));
  EXPECT_EQ(std::vector<std::uint8_t>(target.begin() + 440, target.begin() + 443),
            (std::vector<std::uint8_t>{0, 5, 3}));
  for (std::size_t i = 0; i < 6; ++i) {
    const std::size_t cell = 448 + i * 1024 + 5 * 4;
    EXPECT_EQ(target[cell], 36);
    EXPECT_EQ(target[cell + 1], i);
  }
  // Sample 1 starts behind the sixth pattern, at paragraph 6592 / 16.
  EXPECT_EQ(target[0] | (target[1] << 8), (448 + 6 * 1024) / 16);
}

TEST(Conversion, BundledExample) {
  ScratchDirectory dir;
  const RunResult run = run_qvlconv({EXAMPLE_DIR "/example.mod"}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, std::string(kBanner) +
                            "Processing song qvlconv example\n"
                            "Song includes following samples:\n"
                            "1: sine lead\n"
                            "2: square bass\n"
                            "3: saw pad\n"
                            "4: kick\n"
                            "5: hi-hat\n"
                            "\n"
                            "Converting sample data...\n"
                            "Converting patterns...\n"
                            "Converting samples...\n"
                            "Done.\n");
  // Header, three patterns, the five samples on their paragraphs, and the
  // alignment of the empty sample 6.
  const auto target = read_bytes(dir / "example.qvl");
  EXPECT_EQ(target.size(), 448U + 3 * 1024 + 64 + 128 + 600 + 8 + 2400 + 900 + 12);
}

}  // namespace
}  // namespace qvl::testing
