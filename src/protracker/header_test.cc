#include "protracker/header.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "module_builder.h"

namespace qvl {
namespace {

SourceHeader parse(const std::vector<std::uint8_t>& bytes) {
  InputStream input{std::span(bytes)};
  SourceHeader header;
  EXPECT_TRUE(read_source_header(input, header));
  return header;
}

TEST(SourceHeader, ReadsFieldsAndLeavesInputAtPatterns) {
  build::ModuleSpec spec;
  spec.title = "twenty characters!!!";
  spec.samples[0].name = "twenty-two characters";
  spec.samples[0].length_words = 300;
  spec.samples[0].finetune = 0x0F;
  spec.samples[0].volume = 0xFF;
  spec.samples[0].loop_start_words = 0x8001;
  spec.samples[0].loop_length_words = 1;
  spec.samples[1].length_words = 32768;  // 65536 bytes: kept whole
  spec.samples[1].loop_length_words = 0xFFFF;
  spec.song_length = 3;
  spec.orders[0] = 4;
  spec.orders[127] = 9;
  spec.signature = "M.K.";
  auto bytes = build::build_module(spec);
  bytes.push_back(0xAB);  // first pattern byte

  InputStream input{std::span(bytes)};
  SourceHeader header;
  ASSERT_TRUE(read_source_header(input, header));
  EXPECT_STREQ(header.title.data(), "twenty characters!!!");
  EXPECT_STREQ(header.samples[0].name.data(), "twenty-two characters");
  EXPECT_EQ(header.samples[0].length, 600U);
  EXPECT_EQ(header.samples[0].finetune, 0x0F);
  EXPECT_EQ(header.samples[0].volume, 0xFF);
  EXPECT_EQ(header.samples[0].loop_start, 0x10002U);
  EXPECT_EQ(header.samples[0].loop_length, 2U);
  EXPECT_EQ(header.samples[1].length, 65536U);
  EXPECT_EQ(header.samples[1].loop_length, 131070U);
  EXPECT_EQ(header.song_length, 3);
  EXPECT_EQ(header.orders[0], 4);
  EXPECT_EQ(header.orders[127], 9);
  EXPECT_EQ(header.signature, (std::array<std::uint8_t, 4>{'M', '.', 'K', '.'}));
  EXPECT_EQ(input.read_byte(), 0xAB);
}

TEST(SourceHeader, OtherLayoutsAreReadAndLeaveInputAtTheirPatterns) {
  build::ModuleSpec spec;
  spec.title = "title";
  spec.samples[0].length_words = 300;
  spec.samples[0].volume = 33;
  spec.song_length = 3;
  spec.restart = 5;
  spec.orders[0] = 4;
  build::Pattern first{};
  first[0] = 0xAB;
  first[1] = 0xCD;
  spec.patterns = {first};

  auto falcon = spec;
  falcon.signature = "FA04";
  falcon.extra_header = {0x00, 0x40, 0x00, 0x00};
  auto bytes = build::build_module(falcon);
  InputStream input{std::span(bytes)};
  SourceHeader header;
  ASSERT_TRUE(read_source_header(input, header));
  EXPECT_EQ(header.layout.pattern_offset, 1088U);
  EXPECT_EQ(input.read_byte(), 0xAB);

  auto swapped = spec;
  swapped.swapped_start = true;
  bytes = build::build_module(swapped);
  InputStream swapped_input{std::span(bytes)};
  ASSERT_TRUE(read_source_header(swapped_input, header));
  EXPECT_TRUE(header.layout.swapped_start);
  EXPECT_EQ(header.signature, (std::array<std::uint8_t, 4>{'.', 'M', '.', 'K'}));
  EXPECT_STREQ(header.title.data(), "title");
  EXPECT_EQ(header.samples[0].length, 600U);
  EXPECT_EQ(header.samples[0].volume, 33);
  EXPECT_EQ(header.song_length, 3);
  EXPECT_EQ(header.restart, 5);
  EXPECT_EQ(header.orders[0], 4);
  EXPECT_EQ(swapped_input.read_byte(), 0xCD);  // the pattern is still swapped
}

TEST(SourceHeader, ShortInputIsNotAHeader) {
  const auto bytes = build::build_module({});
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kSourceHeaderSize - 1}) {
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
    InputStream input{std::span(cut)};
    SourceHeader header;
    EXPECT_FALSE(read_source_header(input, header)) << size << " bytes";
  }
}

std::string report_of(const SourceHeader& header) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&text, &size);
  Report report(memory);
  report_source_header(report, header);
  std::fclose(memory);
  std::string result(text, size);
  std::free(text);
  return result;
}

TEST(SourceHeader, ReportListsNamedSamplesByNumber) {
  build::ModuleSpec spec;
  spec.title = "my song";
  spec.samples[0].name = "first";
  spec.samples[2].name = std::string("ab\0cd", 5);
  spec.samples[30].name = "twenty-two characters!";
  spec.samples[4].name = std::string("\0visible?", 9);  // not listed
  EXPECT_EQ(report_of(parse(build::build_module(spec))),
            "Processing song my song\n"
            "Song includes following samples:\n"
            "1: first\n"
            "3: ab\n"
            "31: twenty-two characters!\n"
            "\n");
}

TEST(SourceHeader, ReportNeutralisesTerminalControlBytes) {
  build::ModuleSpec spec;
  spec.title = "evil\x1b]0;title\x07";
  spec.samples[0].name =
      "\x9b"
      "31mred";
  EXPECT_EQ(report_of(parse(build::build_module(spec))),
            "Processing song evil?]0;title?\n"
            "Song includes following samples:\n"
            "1: ?31mred\n"
            "\n");
}

struct HighestCase {
  std::vector<std::uint8_t> orders;
  std::uint8_t song_length;
  std::uint8_t played;  // find_highest_pattern
  std::uint8_t stored;  // find_highest_stored_pattern
};

TEST(SourceHeader, HighestPattern) {
  const HighestCase cases[] = {
      {{}, 0, 0, 0},          {{7}, 0, 0, 7}, {{0, 5, 3, 9}, 3, 5, 9}, {{0, 200, 1}, 3, 200, 200},
      {{1, 2, 3}, 255, 3, 3},  // song length above 128 scans 128 positions
  };
  for (const HighestCase& c : cases) {
    std::array<std::uint8_t, kOrderCount> orders{};
    std::copy(c.orders.begin(), c.orders.end(), orders.begin());
    EXPECT_EQ(find_highest_pattern(orders, c.song_length), c.played);
    EXPECT_EQ(find_highest_stored_pattern(orders), c.stored);
  }
}

TEST(SourceHeader, FileSizeDecidesBetweenPlayedAndStoredPatterns) {
  SourceHeader header;
  header.song_length = 2;
  header.orders[0] = 1;
  header.orders[1] = 0;
  header.orders[2] = 3;  // named behind the song length only
  header.samples[0].length = 100;
  header.samples[5].length = 10;
  const std::uint64_t played_only = 1084 + 2 * 1024 + 110;
  EXPECT_EQ(choose_highest_pattern(header, played_only), 1);
  EXPECT_EQ(choose_highest_pattern(header, played_only + 2 * 1024), 3);
  EXPECT_EQ(choose_highest_pattern(header, played_only - 1), 3);
  EXPECT_EQ(choose_highest_pattern(header, std::nullopt), 3);
}

}  // namespace
}  // namespace qvl
