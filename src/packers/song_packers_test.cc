// The packers' layouts read back: a song written in each layout by the
// packers in tools/ is named by that layout and rebuilt into a module that
// plays the same song, and cut or damaged files are refused without
// reading outside them. That a second player reads the same files as the
// same songs is checked end to end, with xmp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_builder.h"
#include "packers/song_packer.h"
#include "protracker/header.h"
#include "protracker/periods.h"
#include "test_layouts.h"

namespace qvl {
namespace {

// The rows of the layouts that hold the reencoded song.
std::vector<const build::TestLayout*> layouts() {
  std::vector<const build::TestLayout*> rows;
  for (const build::TestLayout* layout : build::test_layouts()) {
    if (build::holds(layout->songs, build::TestSong::reencoded)) {
      rows.push_back(layout);
    }
  }
  return rows;
}

// The reencoded song as the layout holds it.
std::vector<std::uint8_t> test_song(const build::TestLayout& layout) {
  return build::build_module(build::fitted_song(layout, build::TestSong::reencoded));
}

SourceHeader header_of(const std::vector<std::uint8_t>& module) {
  SourceHeader header;
  decode_source_header(
      std::span<const std::uint8_t, kSourceHeaderSize>(module.data(), kSourceHeaderSize), header);
  return header;
}

std::vector<std::uint8_t> played_pattern(const std::vector<std::uint8_t>& module,
                                         std::size_t position) {
  const std::size_t at = kSourceHeaderSize + header_of(module).orders[position] * kPatternSize;
  return {module.begin() + static_cast<std::ptrdiff_t>(at),
          module.begin() + static_cast<std::ptrdiff_t>(at + kPatternSize)};
}

std::vector<std::uint8_t> sample_bytes(const std::vector<std::uint8_t>& module) {
  const SourceHeader header = header_of(module);
  const std::uint64_t bytes = total_sample_length(header);
  return {module.end() - static_cast<std::ptrdiff_t>(bytes), module.end()};
}

// The sample file of a layout that keeps one; none for the others.
std::vector<std::uint8_t> sample_file_of(const build::TestLayout& layout,
                                         const std::vector<std::uint8_t>& module) {
  return layout.pack_samples == nullptr ? std::vector<std::uint8_t>{} : layout.pack_samples(module);
}

class SongPackers : public ::testing::TestWithParam<const build::TestLayout*> {};

TEST_P(SongPackers, NameTheirLayoutAndRebuildTheSongItPlays) {
  const build::Losses& loses = GetParam()->loses;
  const std::vector<std::uint8_t> packed = GetParam()->pack(test_song(*GetParam()));
  // A player that breaks every pattern to row 0 plays the song so.
  build::ModuleSpec played = loses.break_row ? build::reencoded_song_breaking_to_row_0()
                                             : build::test_song(build::TestSong::reencoded);
  if (GetParam()->fit != nullptr) {
    GetParam()->fit(played);
  }
  const std::vector<std::uint8_t> song = build::build_module(played);
  ASSERT_FALSE(packed.empty());
  const SongPacker* packer = find_song_packer(packed, packed.size());
  ASSERT_NE(packer, nullptr);
  EXPECT_STREQ(packer->name, GetParam()->format);

  std::vector<std::uint8_t> rebuilt;
  ASSERT_TRUE(build::rebuild_packed(*packer, packed,
                                    sample_file_of(*GetParam(), test_song(*GetParam())), rebuilt));
  const SourceHeader before = header_of(song);
  const SourceHeader after = header_of(rebuilt);
  EXPECT_EQ(std::string(after.title.data()), loses.title ? "" : before.title.data());
  EXPECT_EQ(after.song_length, before.song_length);
  for (std::size_t position = 0; position < before.song_length; ++position) {
    EXPECT_EQ(played_pattern(rebuilt, position), played_pattern(song, position))
        << "position " << position;
  }
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const SampleHeader& was = before.samples[i];
    const SampleHeader& is = after.samples[i];
    EXPECT_EQ(std::string(is.name.data()), loses.sample_names ? "" : was.name.data());
    EXPECT_EQ(is.length, was.length) << "sample " << i + 1;
    if (was.length != 0) {
      EXPECT_EQ(is.finetune, was.finetune) << "sample " << i + 1;
      EXPECT_EQ(is.volume, was.volume) << "sample " << i + 1;
      EXPECT_EQ(is.loop_start, was.loop_start) << "sample " << i + 1;
      EXPECT_EQ(is.loop_length, was.loop_length) << "sample " << i + 1;
    }
  }
  EXPECT_EQ(sample_bytes(rebuilt), sample_bytes(song));
  // The rebuilt module holds exactly the patterns its order table names.
  EXPECT_EQ(rebuilt.size(), module_size(SourceLayout{}, find_highest_stored_pattern(after.orders),
                                        total_sample_length(after)));
}

// A song cut anywhere, and a sample file cut anywhere behind a whole song.
TEST_P(SongPackers, RefuseEveryCutFile) {
  const std::vector<std::uint8_t> packed = GetParam()->pack(test_song(*GetParam()));
  const std::vector<std::uint8_t> samples = sample_file_of(*GetParam(), test_song(*GetParam()));
  const SongPacker* packer = find_song_packer(packed, packed.size());
  ASSERT_NE(packer, nullptr);
  for (std::size_t size = 0; size < packed.size(); ++size) {
    const std::span<const std::uint8_t> cut(packed.data(), size);
    std::vector<std::uint8_t> rebuilt;
    EXPECT_FALSE(build::rebuild_packed(*packer, cut, samples, rebuilt)) << "cut to " << size;
  }
  for (std::size_t size = 1; size < samples.size(); ++size) {
    const std::span<const std::uint8_t> cut(samples.data(), size);
    std::vector<std::uint8_t> rebuilt;
    EXPECT_FALSE(build::rebuild_packed(*packer, packed, cut, rebuilt))
        << "sample file cut to " << size;
  }
}

// Damaged bytes anywhere in front of the samples must be read safely: each
// is either refused or rebuilt into a whole module (the sanitizer builds
// catch any read outside the file).
TEST_P(SongPackers, ReadDamagedBytesSafely) {
  const std::vector<std::uint8_t> song = test_song(*GetParam());
  const std::vector<std::uint8_t> packed = GetParam()->pack(song);
  const std::vector<std::uint8_t> sample_file = sample_file_of(*GetParam(), song);
  const SongPacker* packer = find_song_packer(packed, packed.size());
  ASSERT_NE(packer, nullptr);
  const std::size_t samples =
      GetParam()->pack_samples != nullptr ? 0 : total_sample_length(header_of(song));
  for (std::size_t at = 0; at + samples < packed.size(); ++at) {
    for (const std::uint8_t value :
         {std::uint8_t{0x00}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(packed[at] + 1)}) {
      std::vector<std::uint8_t> damaged = packed;
      damaged[at] = value;
      std::vector<std::uint8_t> rebuilt;
      if (build::rebuild_packed(*packer, damaged, sample_file, rebuilt)) {
        const SourceHeader header = header_of(rebuilt);
        EXPECT_EQ(rebuilt.size(),
                  module_size(SourceLayout{}, find_highest_stored_pattern(header.orders),
                              total_sample_length(header)));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SongPackers, ::testing::ValuesIn(layouts()),
                         [](const auto& info) { return std::string(info.param->variant); });

TEST(SongPackers, LeaveAPlainModuleAlone) {
  const std::vector<std::uint8_t> song =
      build::build_module(build::test_song(build::TestSong::reencoded));
  EXPECT_EQ(find_song_packer(song, song.size()), nullptr);
}

}  // namespace
}  // namespace qvl
