#include "convert/patterns.h"

#include <gtest/gtest.h>

#include "module_builder.h"

namespace qvl {
namespace {

using Cell = std::array<std::uint8_t, 4>;

Cell cell_at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return {bytes[offset], bytes[offset + 1], bytes[offset + 2], bytes[offset + 3]};
}

TEST(Patterns, CellConversion) {
  const struct {
    Cell source;
    Cell target;
    bool on_table;
  } cases[] = {
      {{0x00, 0x00, 0x00, 0x00}, {0, 0, 0, 0}, true},
      {{0x13, 0x58, 0x1C, 0x20}, {1, 17, 12, 0x20}, true},
      {{0x00, 0x71, 0xF0, 0xFF}, {36, 15, 0, 0xFF}, true},
      {{0x10, 0x00, 0x3C, 0x40}, {0, 19, 12, 0x40}, true},  // no note, sample and effect kept
      {{0xF0, 0x00, 0xF0, 0x00}, {0, 255, 0, 0}, true},     // sample numbers above 31 pass
      {{0x01, 0x00, 0x0A, 0x05}, {22, 0, 10, 5}, false},    // period 256: nearest is 254
      {{0x0F, 0xFF, 0x0F, 0xFF}, {1, 0, 15, 0xFF}, false},
  };
  for (const auto& c : cases) {
    Cell target{};
    EXPECT_EQ(convert_cell(c.source.data(), target.data()), c.on_table);
    EXPECT_EQ(target, c.target);
  }
}

TEST(Patterns, ConvertsEveryPatternUpToTheHighest) {
  build::Pattern first{};
  build::put_cell(first, 0, 0, build::encode_cell(856, 1, 0xC, 0x20));
  build::put_cell(first, 63, 3, build::encode_cell(900, 2, 0, 0));  // off the table
  build::Pattern second{};
  build::put_cell(second, 10, 2, build::encode_cell(113, 31, 0xF, 6));
  build::Pattern third{};
  build::put_cell(third, 0, 1, build::encode_cell(100, 0, 0, 0));  // off the table
  std::vector<std::uint8_t> source;
  for (const auto& pattern : {first, second, third}) {
    source.insert(source.end(), pattern.begin(), pattern.end());
  }
  source.push_back(0x77);  // the sample data behind

  SourceHeader header;
  header.highest_pattern = 2;
  InputStream input{std::span(source)};
  std::vector<std::uint8_t> target;
  OutputStream output(target);
  EXPECT_EQ(convert_patterns(input, output, header), 2U);
  ASSERT_TRUE(output.flush());
  ASSERT_EQ(target.size(), 3072U);
  EXPECT_EQ(cell_at(target, 0), (Cell{1, 1, 12, 0x20}));
  EXPECT_EQ(cell_at(target, 1020), (Cell{1, 2, 0, 0}));
  const std::size_t in_second = 1024 + (10 * 4 + 2) * 4;
  EXPECT_EQ(cell_at(target, in_second), (Cell{36, 31, 15, 6}));
  EXPECT_EQ(target[2048 + 4], 36);
  EXPECT_EQ(input.read_byte(), 0x77);
  EXPECT_FALSE(input.ended());
}

TEST(Patterns, CellsBehindTheEndOfTheInputAreEmpty) {
  const std::vector<std::uint8_t> source = {0x13, 0x58, 0x1C, 0x20, 0x13};
  SourceHeader header;
  header.highest_pattern = 1;
  InputStream input{std::span(source)};
  std::vector<std::uint8_t> target;
  OutputStream output(target);
  convert_patterns(input, output, header);
  ASSERT_TRUE(output.flush());
  ASSERT_EQ(target.size(), 2048U);
  // The cut cell keeps its first byte: sample 0x10 and period 0x300 (768),
  // whose nearest note is 3 (762).
  EXPECT_EQ(cell_at(target, 4), (Cell{3, 16, 0, 0}));
  EXPECT_TRUE(std::all_of(target.begin() + 8, target.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(input.ended());
}

}  // namespace
}  // namespace qvl
