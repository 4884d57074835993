// The packers' layouts read back: a song written in each layout by the
// packers in tools/ is named by that layout and rebuilt into a module that
// plays the same song, and cut or damaged files are refused without
// reading outside them. That a second player reads the same files as the
// same songs is checked end to end, with xmp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_builder.h"
#include "module_packers.h"
#include "packers/song_packer.h"
#include "protracker/header.h"
#include "protracker/periods.h"

namespace qvl {
namespace {

using build::encode_cell;
using build::ModuleSpec;
using build::Pattern;
using build::put_cell;

std::vector<std::uint8_t> ramp(std::size_t length, int step) {
  std::vector<std::uint8_t> data(length);
  for (std::size_t i = 0; i < length; ++i) {
    data[i] = static_cast<std::uint8_t>(static_cast<int>(i) * step);
  }
  return data;
}

// A song that uses what the layouts re-encode: notes across the table,
// a sample past 16, arpeggios, volume slides both ways, the slides of
// effects 5 and 6, a pattern break to a row, a position jump, cells that
// repeat the row before, effects without a note, empty tracks, and a
// pattern that the order table names but the song never plays. A layout
// whose player breaks every pattern to the next one's first row plays the
// song with break_row 0.
std::vector<std::uint8_t> test_song(std::uint8_t break_row = 0x16) {
  ModuleSpec spec;
  spec.title = "packed test song";
  spec.samples[0].name = "looped";
  build::set_sample_data(spec.samples[0], ramp(64, 3));
  build::set_loop(spec.samples[0], 0, 64);
  spec.samples[1].name = "one shot";
  build::set_sample_data(spec.samples[1], ramp(100, 5));
  spec.samples[1].finetune = 3;
  spec.samples[1].volume = 40;
  build::set_sample_data(spec.samples[2], ramp(32, 7));
  build::set_loop(spec.samples[2], 8, 16);
  build::set_sample_data(spec.samples[16], ramp(50, 11));
  spec.samples[16].volume = 20;

  Pattern first{};
  put_cell(first, 0, 0, encode_cell(note_period(1), 1, 0xF, 0x05));
  put_cell(first, 0, 1, encode_cell(note_period(13), 2, 0x0, 0x37));
  put_cell(first, 1, 1, encode_cell(note_period(13), 2, 0x0, 0x37));  // the row before again
  put_cell(first, 2, 1, encode_cell(note_period(13), 2, 0x0, 0x37));
  put_cell(first, 4, 2, encode_cell(note_period(32), 17, 0xA, 0x40));
  put_cell(first, 5, 2, encode_cell(0, 0, 0xA, 0x05));  // an effect alone
  put_cell(first, 8, 0, encode_cell(note_period(36), 3, 0x5, 0x20));
  put_cell(first, 9, 0, encode_cell(0, 0, 0x6, 0x03));
  put_cell(first, 12, 1, encode_cell(note_period(25), 0, 0xC, 0x20));  // no sample
  put_cell(first, 16, 2, encode_cell(0, 17, 0x0, 0x00));               // a sample alone
  put_cell(first, 20, 0, encode_cell(note_period(7), 1, 0x4, 0x34));
  put_cell(first, 21, 0, encode_cell(note_period(8), 1, 0x3, 0x08));
  put_cell(first, 30, 1, encode_cell(note_period(20), 2, 0x1, 0x02));
  put_cell(first, 31, 1, encode_cell(0, 0, 0x2, 0x02));
  put_cell(first, 40, 0, encode_cell(note_period(2), 1, 0xE, 0xC3));

  Pattern breaking{};
  put_cell(breaking, 0, 3, encode_cell(note_period(10), 2, 0x0, 0x00));
  put_cell(breaking, 16, 0, encode_cell(note_period(30), 1, 0x0, 0x00));
  put_cell(breaking, 32, 1, encode_cell(note_period(31), 3, 0x9, 0x02));
  put_cell(breaking, 63, 2, encode_cell(0, 0, 0xD, break_row));

  Pattern jumping{};
  put_cell(jumping, 16, 0, encode_cell(note_period(12), 17, 0x0, 0x00));
  put_cell(jumping, 40, 3, encode_cell(note_period(5), 2, 0xC, 0x30));
  put_cell(jumping, 63, 1, encode_cell(0, 0, 0xB, 0x01));  // back to position 1

  Pattern never_played{};
  put_cell(never_played, 0, 0, encode_cell(note_period(3), 1, 0x0, 0x00));

  spec.patterns = {first, breaking, jumping, never_played};
  spec.song_length = 5;
  spec.orders = {0, 1, 0, 2, 1, 0, 0, 3};
  return build::build_module(spec);
}

struct Layout {
  const char* name;
  std::vector<std::uint8_t> (*pack)(std::span<const std::uint8_t>);
  bool keeps_title;
  bool keeps_sample_names;
  bool breaks_to_first_row;
};

const Layout kLayouts[] = {
    {"ProRunner 1", build::pack_prorunner1, true, true, false},
    {"ProRunner 2", build::pack_prorunner2, false, false, false},
    {"NoisePacker 1", build::pack_noisepacker1, false, false, true},
    {"NoisePacker 2", build::pack_noisepacker2, false, false, true},
    {"NoisePacker 3", build::pack_noisepacker3, false, false, true},
    {"Tracker Packer 1", build::pack_tracker_packer1, true, false, false},
    {"Tracker Packer 2", build::pack_tracker_packer2, true, false, false},
    {"Tracker Packer 3", build::pack_tracker_packer3, true, false, false},
};

SourceHeader header_of(const std::vector<std::uint8_t>& module) {
  SourceHeader header;
  decode_source_header(std::span<const std::uint8_t, kSourceHeaderSize>(module.data(),
                                                                         kSourceHeaderSize),
                       header);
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

class SongPackers : public ::testing::TestWithParam<Layout> {};

TEST_P(SongPackers, NameTheirLayoutAndRebuildTheSongItPlays) {
  const std::vector<std::uint8_t> packed = GetParam().pack(test_song());
  const std::vector<std::uint8_t> song = test_song(GetParam().breaks_to_first_row ? 0 : 0x16);
  ASSERT_FALSE(packed.empty());
  const SongPacker* packer = find_song_packer(packed, packed.size());
  ASSERT_NE(packer, nullptr);
  EXPECT_STREQ(packer->name, GetParam().name);

  std::vector<std::uint8_t> rebuilt;
  ASSERT_TRUE(packer->rebuild(packed, rebuilt));
  const SourceHeader before = header_of(song);
  const SourceHeader after = header_of(rebuilt);
  EXPECT_EQ(std::string(after.title.data()), GetParam().keeps_title ? before.title.data() : "");
  EXPECT_EQ(after.song_length, before.song_length);
  for (std::size_t position = 0; position < before.song_length; ++position) {
    EXPECT_EQ(played_pattern(rebuilt, position), played_pattern(song, position))
        << "position " << position;
  }
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const SampleHeader& was = before.samples[i];
    const SampleHeader& is = after.samples[i];
    EXPECT_EQ(std::string(is.name.data()), GetParam().keeps_sample_names ? was.name.data() : "");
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

TEST_P(SongPackers, RefuseEveryCutFile) {
  const std::vector<std::uint8_t> packed = GetParam().pack(test_song());
  const SongPacker* packer = find_song_packer(packed, packed.size());
  ASSERT_NE(packer, nullptr);
  for (std::size_t size = 0; size < packed.size(); ++size) {
    const std::span<const std::uint8_t> cut(packed.data(), size);
    std::vector<std::uint8_t> rebuilt;
    EXPECT_FALSE(packer->rebuild(cut, rebuilt)) << "cut to " << size;
  }
}

// Damaged bytes anywhere in front of the samples must be read safely: each
// is either refused or rebuilt into a whole module (the sanitizer builds
// catch any read outside the file).
TEST_P(SongPackers, ReadDamagedBytesSafely) {
  const std::vector<std::uint8_t> song = test_song();
  const std::vector<std::uint8_t> packed = GetParam().pack(song);
  const SongPacker* packer = find_song_packer(packed, packed.size());
  ASSERT_NE(packer, nullptr);
  const std::size_t samples = total_sample_length(header_of(song));
  for (std::size_t at = 0; at + samples < packed.size(); ++at) {
    for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF},
                                     static_cast<std::uint8_t>(packed[at] + 1)}) {
      std::vector<std::uint8_t> damaged = packed;
      damaged[at] = value;
      std::vector<std::uint8_t> rebuilt;
      if (packer->rebuild(damaged, rebuilt)) {
        const SourceHeader header = header_of(rebuilt);
        EXPECT_EQ(rebuilt.size(),
                  module_size(SourceLayout{}, find_highest_stored_pattern(header.orders),
                              total_sample_length(header)));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SongPackers, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::erase(name, ' ');
                           return name;
                         });

TEST(SongPackers, LeaveAPlainModuleAlone) {
  const std::vector<std::uint8_t> song = test_song();
  EXPECT_EQ(find_song_packer(song, song.size()), nullptr);
}

}  // namespace
}  // namespace qvl
