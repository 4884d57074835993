#include "convert/placement.h"

#include <gtest/gtest.h>

#include "module_builder.h"

#include "convert/target_header.h"
#include "quarvel/layout.h"

namespace qvl {
namespace {

using build::sample;

TEST(Placement, SampleBlockFollowsThePatterns) {
  const struct {
    std::uint8_t highest;
    std::uint32_t offset;
    std::uint16_t paragraph;
  } cases[] = {{0, 1472, 92}, {31, 33216, 2076}, {64, 67008, 4188}, {255, 262592, 16412}};
  for (const auto& c : cases) {
    SourceHeader header;
    header.highest_pattern = c.highest;
    SamplePlacements placements;
    EXPECT_EQ(place_samples(header, placements), c.offset);  // all samples empty
    EXPECT_EQ(placements[0].alignment, 0);
    EXPECT_EQ(placements[0].start_paragraph, c.paragraph);
  }
}

TEST(Placement, SamplesStartOnParagraphs) {
  SourceHeader header;  // H = 0: samples from 1472 on
  header.samples[0] = sample(150);
  header.samples[1] = sample(0);  // empty, takes the alignment
  header.samples[2] = sample(400, 100, 50);
  header.samples[3] = sample(2);
  SamplePlacements placements;
  const std::uint32_t end = place_samples(header, placements);

  const struct {
    std::uint8_t alignment;
    std::uint16_t paragraph;
    std::uint16_t stored;
  } expected[] = {{0, 92, 150}, {10, 102, 0}, {0, 102, 150}, {10, 112, 2}, {14, 113, 0}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(placements[i].alignment, expected[i].alignment) << "sample " << i + 1;
    EXPECT_EQ(placements[i].start_paragraph, expected[i].paragraph) << "sample " << i + 1;
    EXPECT_EQ(placements[i].stored_length, expected[i].stored) << "sample " << i + 1;
  }
  EXPECT_EQ(end, 113U * 16);
}

TEST(Placement, SampleRecords) {
  const struct {
    SampleHeader sample;
    std::uint16_t stored;
    std::uint16_t last_index;
    std::uint16_t loop_distance;
    std::uint16_t loop_flag;
  } cases[] = {
      {sample(400, 100, 50), 150, 149, 50, 1},  // looping: kept to the loop's end
      {sample(400, 100, 2), 400, 399, 300, 0},  // 2-byte loop: no loop
      {sample(400, 100, 4), 104, 103, 4, 1},    // 4-byte loop: a loop
      {sample(0, 0, 2), 0, 0, 0, 0},
      {sample(2), 2, 1, 2, 0},
      {sample(300, 100, 400), 500, 499, 400, 1},  // loop ends behind the sample
      {sample(0, 0, 8), 8, 7, 8, 1},
      // Longer than a target can hold: kept to 65534 bytes.
      {sample(131070), 65534, 65533, 65534, 0},
      {sample(100, 60000, 10000), 65534, 65533, 5534, 1},
      // The loop starts where the kept bytes end: nothing is left to loop.
      {sample(131070, 70000, 100), 65534, 65533, static_cast<std::uint16_t>(65534 - 70000), 0},
  };
  for (const auto& c : cases) {
    SourceHeader header;
    header.samples[0] = c.sample;
    header.samples[0].volume = 0xEE;
    header.samples[0].finetune = 0xF7;
    SamplePlacements placements;
    place_samples(header, placements);
    const SampleRecord record = make_sample_record(header.samples[0], placements[0]);
    EXPECT_EQ(placements[0].stored_length, c.stored);
    EXPECT_EQ(placements[0].shortened, wanted_stored_length(c.sample) > kMaxStoredLength);
    EXPECT_EQ(record.last_index, c.last_index);
    EXPECT_EQ(record.loop_distance, c.loop_distance);
    EXPECT_EQ(record.loop_flag, c.loop_flag);
    EXPECT_EQ(record.volume, 0xEE);
    EXPECT_EQ(record.finetune, 0xF7);
  }
}

TEST(Placement, StartParagraphsPastOneMebibyteKeepTheirLow16Bits) {
  SourceHeader header;
  header.highest_pattern = 255;
  for (auto& s : header.samples) {
    s = sample(65534);
  }
  SamplePlacements placements;
  const std::uint32_t end = place_samples(header, placements);
  std::uint32_t offset = 262592;
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    offset += (16 - offset % 16) % 16;
    EXPECT_EQ(placements[i].start_paragraph, (offset / 16) & 0xFFFF) << "sample " << i + 1;
    offset += 65534;
  }
  EXPECT_EQ(end, offset);
  EXPECT_GT(end, kParagraphReach);
}

TEST(HeaderWriter, WritesTheWholeHeaderInFileOrder) {
  SourceHeader header;
  header.samples[0] = sample(400, 100, 50);
  header.samples[0].volume = 64;
  header.samples[0].finetune = 0x0E;
  header.song_length = 200;  // above 128: written as 128
  header.highest_pattern = 2;
  for (std::size_t i = 0; i < kOrderCount; ++i) {
    header.orders[i] = static_cast<std::uint8_t>(i);
  }
  SamplePlacements placements;
  place_samples(header, placements);
  std::vector<std::uint8_t> bytes;
  {
    OutputStream output(bytes);
    write_sample_table(output, header, placements);
    write_song_info(output, header);
    write_order_block(output, header);
    ASSERT_TRUE(output.flush());
  }
  ASSERT_EQ(bytes.size(), kTargetHeaderSize);
  // Sample 1 at 448 + 3 * 1024 = 3520, paragraph 220.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10),
            (std::vector<std::uint8_t>{220, 0, 149, 0, 64, 0x0E, 50, 0, 1, 0}));
  // Sample 2, empty, directly behind the 150 bytes of sample 1.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 10, bytes.begin() + 20),
            (std::vector<std::uint8_t>{230, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(bytes[310], 128);
  EXPECT_EQ(bytes[311], 2);
  for (std::size_t i = 0; i < kOrderCount; ++i) {
    EXPECT_EQ(bytes[312 + i], i);
  }
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(bytes[440 + i], i);
  }
}

}  // namespace
}  // namespace qvl
