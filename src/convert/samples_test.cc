#include "convert/samples.h"

#include <gtest/gtest.h>

#include "module_builder.h"

#include <numeric>

namespace qvl {
namespace {

using build::sample;

// Converts the given sample headers with `source` as the sample data and
// returns the sample block.
std::vector<std::uint8_t> convert(const std::vector<SampleHeader>& samples,
                                  const std::vector<std::uint8_t>& source, bool* ended = nullptr) {
  SourceHeader header;
  std::copy(samples.begin(), samples.end(), header.samples.begin());
  SamplePlacements placements;
  place_samples(header, placements);
  InputStream input{std::span(source)};
  std::vector<std::uint8_t> target;
  OutputStream output(target);
  write_sample_data(input, output, header, placements);
  EXPECT_TRUE(output.flush());
  if (ended != nullptr) {
    *ended = input.ended();
  }
  return target;
}

// The empty samples behind the last one still take their alignment, so the
// block ends on a paragraph (the block itself starts on one).
std::vector<std::uint8_t> padded(std::vector<std::uint8_t> bytes) {
  bytes.resize((bytes.size() + 15) / 16 * 16, 0);
  return bytes;
}

std::vector<std::uint8_t> ramp(std::size_t count, std::uint8_t first = 0) {
  std::vector<std::uint8_t> bytes(count);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

TEST(Samples, BytesAreReversedAndUnsigned) {
  EXPECT_EQ(convert({sample(4)}, {10, 20, 30, 40}), padded({0xA8, 0x9E, 0x94, 0x8A}));
  EXPECT_EQ(convert({sample(4)}, {0x00, 0x7F, 0x80, 0xFF}), padded({0x7F, 0x00, 0xFF, 0x80}));
}

TEST(Samples, LoopingSampleConsumesItsWholeLengthAndKeepsItsLoop) {
  auto source = ramp(400);
  source.push_back(0x11);
  source.push_back(0x22);
  const auto target = convert({sample(400, 100, 50), sample(2)}, source);
  // 150 stored bytes at 1472, then 10 alignment bytes, then sample 2.
  ASSERT_EQ(target.size(), 150U + 10 + 2 + 14);
  for (std::size_t k = 0; k < 150; ++k) {
    EXPECT_EQ(target[k], (149 - k) ^ 0x80);
  }
  EXPECT_TRUE(std::all_of(target.begin() + 150, target.begin() + 160,
                          [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(target[160], 0x22 ^ 0x80);
  EXPECT_EQ(target[161], 0x11 ^ 0x80);
}

TEST(Samples, BytesTheSampleDoesNotHaveAreSilence) {
  // A loop ending 200 bytes behind a 300-byte sample, behind a 600-byte
  // sample whose bytes must not show through.
  const auto first = ramp(600, 1);
  auto source = first;
  const auto second = ramp(300, 7);
  source.insert(source.end(), second.begin(), second.end());
  const auto target = convert({sample(600), sample(300, 100, 400)}, source);
  ASSERT_EQ(target.size(), 600U + 8 + 500 + 12);
  const auto* looped = target.data() + 608;
  for (std::size_t k = 0; k < 200; ++k) {
    ASSERT_EQ(looped[k], 0x80) << k;
  }
  for (std::size_t k = 0; k < 300; ++k) {
    ASSERT_EQ(looped[200 + k], second[299 - k] ^ 0x80) << k;
  }
}

TEST(Samples, EmptySamples) {
  // Length 0 with no loop writes nothing; with a loop it writes silence.
  EXPECT_TRUE(convert({sample(0)}, {1, 2, 3}).empty());
  EXPECT_EQ(convert({sample(0, 0, 4)}, {1, 2, 3}), padded({0x80, 0x80, 0x80, 0x80}));
}

TEST(Samples, InputEndingInsideASampleLeavesSilenceAndTheLayout) {
  bool ended = false;
  const auto target = convert({sample(6), sample(4)}, {1, 2, 3}, &ended);
  EXPECT_TRUE(ended);
  EXPECT_EQ(target, padded({0x80, 0x80, 0x80, 0x83, 0x82, 0x81, 0,    0,    0,    0,
                            0,    0,    0,    0,    0,    0,    0x80, 0x80, 0x80, 0x80}));
}

TEST(Samples, SamplesBeyondWhatATargetHoldsAreReadWhole) {
  // A 131070-byte sample keeps its first 65534 bytes; the next sample is
  // still read from behind all of it.
  std::vector<std::uint8_t> source(131070);
  for (std::size_t i = 0; i < source.size(); ++i) {
    source[i] = static_cast<std::uint8_t>(i * 7);
  }
  source.push_back(0x42);
  source.push_back(0x43);
  bool ended = true;
  const auto target = convert({sample(131070), sample(2)}, source, &ended);
  EXPECT_FALSE(ended);
  // 1472 + 65534 lies 2 bytes before a paragraph.
  ASSERT_EQ(target.size(), 65534U + 2 + 2 + 14);
  EXPECT_EQ(target[0], source[65533] ^ 0x80);
  EXPECT_EQ(target[65533], source[0] ^ 0x80);
  EXPECT_EQ(target[65536], 0x43 ^ 0x80);
  EXPECT_EQ(target[65537], 0x42 ^ 0x80);
}

}  // namespace
}  // namespace qvl
