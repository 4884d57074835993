#include "convert/soundtracker.h"

#include <gtest/gtest.h>

#include <vector>

#include "module_builder.h"

namespace qvl {
namespace {

using Dialect = SoundtrackerDialect;

TEST(SoundtrackerEffects, EachDialectInProTrackersNumbers) {
  const struct {
    Dialect dialect;
    std::uint8_t effect, parameter;
    std::uint8_t want_effect, want_parameter;
  } cases[] = {
      // Ultimate Soundtracker: 1 is the arpeggio, 2 slides by nibble, no other effects.
      {Dialect::ultimate, 0x1, 0x37, 0x0, 0x37},
      {Dialect::ultimate, 0x2, 0x03, 0x1, 0x03},  // low nibble: up
      {Dialect::ultimate, 0x2, 0x50, 0x2, 0x05},  // high nibble only: down
      {Dialect::ultimate, 0x2, 0x53, 0x1, 0x03},  // both: up wins
      {Dialect::ultimate, 0x2, 0x00, 0x0, 0x00},
      {Dialect::ultimate, 0x0, 0x02, 0x0, 0x00},  // too small for an arpeggio
      {Dialect::ultimate, 0x0, 0x47, 0x0, 0x47},
      {Dialect::ultimate, 0x4, 0x44, 0x0, 0x00},
      {Dialect::ultimate, 0xC, 0x20, 0x0, 0x00},
      {Dialect::ultimate, 0xF, 0x06, 0x0, 0x00},
      // The later ones: ProTracker's numbers, with their own C, D, E and F.
      {Dialect::early, 0x1, 0x37, 0x1, 0x37},
      {Dialect::early, 0xC, 0xC0, 0xC, 0x40},
      {Dialect::early, 0xF, 0x24, 0xF, 0x04},
      {Dialect::early, 0xD, 0x12, 0xA, 0x12},
      {Dialect::early, 0xE, 0x01, 0xA, 0x01},
      {Dialect::early, 0xE, 0x20, 0xA, 0x20},
      {Dialect::middle, 0xD, 0x02, 0xA, 0x02},
      {Dialect::middle, 0xE, 0x01, 0xE, 0x01},  // the filter
      {Dialect::middle, 0xE, 0x02, 0xA, 0x02},
      {Dialect::late, 0xD, 0x12, 0xD, 0x00},
      {Dialect::late, 0xE, 0x00, 0xE, 0x00},
      {Dialect::late, 0xB, 0x01, 0xB, 0x01},
      {Dialect::late, 0x3, 0x10, 0x3, 0x10},
      {Dialect::late, 0xC, 0x7F, 0xC, 0x7F},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> cells = {5, 1, c.effect, c.parameter, 0, 0, 0, 0};
    translate_effects(cells, c.dialect);
    EXPECT_EQ(cells, (std::vector<std::uint8_t>{5, 1, c.want_effect, c.want_parameter, 0, 0, 0, 0}))
        << static_cast<int>(c.dialect) << " " << int{c.effect} << " " << int{c.parameter};
  }
}

TEST(SoundtrackerLoops, LoopingSamplesKeepWhatIsHeard) {
  SourceHeader header;
  header.samples[0] = build::sample(1000, 301, 600);
  header.samples[1] = build::sample(1000, 301, 2);  // no loop: played from its start
  keep_heard_loops(header);
  EXPECT_EQ(header.samples[0].unheard, 301U);
  EXPECT_EQ(header.samples[0].length, 699U);
  EXPECT_EQ(header.samples[0].loop_start, 0U);
  EXPECT_EQ(header.samples[0].loop_length, 600U);
  EXPECT_EQ(header.samples[1].unheard, 0U);
  EXPECT_EQ(header.samples[1].length, 1000U);
  EXPECT_EQ(total_sample_length(header), 2000U);
}

// Loops as a Soundtracker's player plays them: length, loop start and
// loop length in bytes, before and after.
TEST(SoundtrackerLoops, LoopsAsThePlayerPlaysThem) {
  const struct {
    const char* what;
    SampleHeader sample;
    std::uint32_t unheard, length, loop_length;  // loop_length 2: none
  } cases[] = {
      {"a loop past the sample's end ends with it", build::sample(5300, 1000, 8894), 1000, 4300,
       4300},
      {"...at the last whole word from an odd start", build::sample(1000, 301, 800), 301, 699,
       698},
      {"a loop from behind the end is none", build::sample(100, 100, 20), 0, 100, 2},
      {"an empty sample's loop is none", build::sample(0, 20, 20), 0, 0, 2},
      {"a 2-word loop at the start is none", build::sample(2400, 0, 4), 0, 2400, 2},
      {"a 4-word loop at the start is none", build::sample(2400, 0, 8), 0, 2400, 2},
      {"a 5-word loop at the start loops", build::sample(2400, 0, 10), 0, 2400, 10},
      {"a 4-word loop elsewhere loops", build::sample(2400, 2, 8), 2, 2398, 8},
      {"a 4-word loop over the whole sample loops", build::sample(8, 0, 8), 0, 8, 8},
  };
  for (const auto& c : cases) {
    SourceHeader header;
    header.samples[0] = c.sample;
    keep_heard_loops(header);
    const SampleHeader& kept = header.samples[0];
    EXPECT_EQ(kept.unheard, c.unheard) << c.what;
    EXPECT_EQ(kept.length, c.length) << c.what;
    EXPECT_EQ(kept.loop_length, c.loop_length) << c.what;
  }
}

// The patterns' evidence, one pattern per case, on a header with disk names.
TEST(SoundtrackerDialect, ChosenByTheEvidence) {
  const auto pattern_with = [](std::initializer_list<std::array<std::uint8_t, 3>> cells) {
    build::Pattern pattern{};
    unsigned row = 0;
    for (const auto& [effect, parameter, channel] : cells) {
      build::put_cell(pattern, row++, channel, build::encode_cell(428, 1, effect, parameter));
    }
    for (unsigned r = row; r < 64; ++r) {  // no long empty runs
      build::put_cell(pattern, r, 0, build::encode_cell(428, 1, 0, 0));
    }
    return pattern;
  };
  SourceHeader disks;
  std::copy_n("st-01:piano", 12, disks.samples[0].name.begin());
  SourceHeader plain = disks;
  std::copy_n("piano", 6, plain.samples[0].name.begin());
  SourceHeader long_sample = disks;
  long_sample.samples[0].length = 10000;
  SourceHeader plain_tempo = plain;
  plain_tempo.restart = 100;
  SourceHeader disks_tempo = disks;
  disks_tempo.restart = 100;

  const struct {
    const char* what;
    const SourceHeader* header;
    build::Pattern pattern;
    Dialect want;
  } cases[] = {
      {"arpeggio and slides", &disks, pattern_with({{1, 0x37, 0}, {2, 0x03, 1}}),
       Dialect::ultimate},
      {"the tempo byte, with disk names", &disks_tempo, pattern_with({{1, 0x47, 0}}),
       Dialect::ultimate},
      {"the tempo byte, without", &plain_tempo, pattern_with({{1, 0x10, 0}}), Dialect::early},
      {"a volume", &plain, pattern_with({{0xC, 0x20, 0}}), Dialect::early},
      {"a chord after a volume", &plain, pattern_with({{0xC, 0x20, 0}, {1, 0x37, 0}}),
       Dialect::ultimate},
      {"too small an arpeggio", &disks, pattern_with({{1, 0x02, 0}}), Dialect::early},
      {"a speed", &disks, pattern_with({{0xF, 0x03, 0}}), Dialect::early},
      {"a long sample", &long_sample, pattern_with({{0xC, 0x20, 0}}), Dialect::middle},
      {"three slides with D", &disks,
       pattern_with({{0xD, 0x01, 0}, {0xD, 0x01, 0}, {0xD, 0x01, 0}}), Dialect::early},
      {"one break", &disks, pattern_with({{0xD, 0x00, 3}, {0xD, 0x10, 0}}), Dialect::late},
      {"a jump", &disks, pattern_with({{0xB, 0x01, 0}}), Dialect::late},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_dialect(*c.header, c.pattern), c.want) << c.what;
  }
  // A break followed by more than 32 empty cells broke the pattern.
  build::Pattern lonely{};
  for (unsigned r = 0; r < 3; ++r) {
    build::put_cell(lonely, r, 0, build::encode_cell(428, 1, 0xD, 0x01));
  }
  EXPECT_EQ(choose_dialect(disks, lonely), Dialect::late);
}

}  // namespace
}  // namespace qvl
