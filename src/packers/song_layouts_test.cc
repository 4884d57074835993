#include "packers/song_packer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "protracker/header.h"
#include "protracker/periods.h"
#include "test_layouts.h"

namespace qvl {
namespace {

using build::Bytes;
using build::TestLayout;
using build::TestSong;

// What a module plays: its samples without names, each played position's
// pattern and the samples' bytes. Pattern numbers, the title, names and the
// restart byte are not heard.
struct PlayedSong {
  std::vector<std::vector<std::uint32_t>> samples;
  std::vector<Bytes> positions;
  Bytes sample_data;
  bool operator==(const PlayedSong&) const = default;
};

// Rows behind one holding a position jump or a pattern break are never
// reached by playing on; cleared when the packer does not store them.
void clear_behind_breaks(Bytes& pattern) {
  for (std::size_t row = 0; row < kRowCount; ++row) {
    bool breaks = false;
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
      const std::uint8_t effect = pattern[(row * kChannelCount + channel) * kCellSize + 2] & 0x0F;
      breaks = breaks || effect == 0x0B || effect == 0x0D;
    }
    if (breaks) {
      std::fill(
          pattern.begin() + static_cast<std::ptrdiff_t>((row + 1) * kChannelCount * kCellSize),
          pattern.end(), std::uint8_t{0});
      return;
    }
  }
}

PlayedSong played(const Bytes& module, bool stops_at_breaks) {
  PlayedSong song;
  SourceHeader header;
  decode_source_header(std::span(module).first<kSourceHeaderSize>(), header);
  // An empty sample is silent whatever else its record says.
  for (const SampleHeader& sample : header.samples) {
    song.samples.push_back(sample.length == 0 ? std::vector<std::uint32_t>{}
                                              : std::vector<std::uint32_t>{
                                                    sample.length, sample.finetune, sample.volume,
                                                    sample.loop_start, sample.loop_length});
  }
  for (std::size_t position = 0; position < header.song_length; ++position) {
    const auto at =
        module.begin() +
        static_cast<std::ptrdiff_t>(kSourceHeaderSize + header.orders[position] * kPatternSize);
    Bytes pattern(at, at + kPatternSize);
    if (stops_at_breaks) {
      clear_behind_breaks(pattern);
    }
    song.positions.push_back(pattern);
  }
  const std::size_t patterns = find_highest_stored_pattern(header.orders) + 1U;
  song.sample_data.assign(
      module.begin() + static_cast<std::ptrdiff_t>(kSourceHeaderSize + patterns * kPatternSize),
      module.end());
  return song;
}

// The layouts' rows that hold the unit tests' songs, and those songs as
// each holds them.
struct Song {
  std::string name;
  Bytes module;
};

std::vector<Song> songs_of(const TestLayout& layout) {
  std::vector<Song> songs;
  for (const TestSong song : {TestSong::one_note, TestSong::many_cells}) {
    if (build::holds(layout.songs, song)) {
      songs.push_back(
          {build::test_song_name(song), build::build_module(build::fitted_song(layout, song))});
    }
  }
  return songs;
}

std::vector<const TestLayout*> layouts() {
  std::vector<const TestLayout*> rows;
  for (const TestLayout* layout : build::test_layouts()) {
    if (!songs_of(*layout).empty()) {
      rows.push_back(layout);
    }
  }
  return rows;
}

TEST(SongLayouts, EachPackedSongIsNamedByItsFormatAndRebuiltToPlayAsItDid) {
  for (const TestLayout* layout : layouts()) {
    const bool stops_at_breaks = layout->loses.rows_behind_breaks;
    for (const Song& song : songs_of(*layout)) {
      SCOPED_TRACE(std::string(layout->variant) + ", " + song.name);
      const Bytes packed = layout->pack(song.module);
      const SongPacker* packer = find_song_packer(packed, packed.size());
      ASSERT_NE(packer, nullptr);
      EXPECT_STREQ(packer->name, layout->format);
      Bytes rebuilt;
      ASSERT_TRUE(packer->rebuild(packed, rebuilt));
      EXPECT_TRUE(played(rebuilt, stops_at_breaks) == played(song.module, stops_at_breaks));
    }
  }
}

// The songs plain, and as each layout can hold them: none is a packer's
// song, whatever its signature.
TEST(SongLayouts, PlainModulesAndDamagedMarksAreNoPackersSongs) {
  std::vector<Song> plain = {
      {"one note", build::build_module(build::test_song(TestSong::one_note))},
      {"many cells", build::build_module(build::test_song(TestSong::many_cells))}};
  for (const TestLayout* layout : layouts()) {
    for (const Song& song : songs_of(*layout)) {
      plain.push_back({song.name + " as " + layout->variant + " holds it", song.module});
    }
  }
  for (const Song& song : plain) {
    for (const char* mark : {"M.K.", "M!K!", "FLT4", "XXXX", "\0\0\0\0", "mk.."}) {
      Bytes module = song.module;
      std::memcpy(module.data() + kSignatureOffset, mark, kSignatureSize);
      const SongPacker* packer = find_song_packer(module, module.size());
      EXPECT_EQ(packer, nullptr) << song.name << " " << mark << ": " << packer->name;
    }
  }
}

// Cut anywhere, a packed song is refused, by its own format or as no
// packer's song, and never read past its end; a cut that takes only bytes
// behind the song, which its layout does not read, rebuilds what the whole
// file does, and one inside a tiny last sample that its layout still reads
// the same with those bytes silent.
TEST(SongLayouts, CutSongsAreRefused) {
  for (const TestLayout* layout : layouts()) {
    for (const Song& song : songs_of(*layout)) {
      const Bytes packed = layout->pack(song.module);
      Bytes whole;
      ASSERT_TRUE(find_song_packer(packed, packed.size())->rebuild(packed, whole));
      for (const std::size_t size :
           {std::size_t{1}, std::size_t{100}, std::size_t{700}, std::size_t{1100},
            std::size_t{4500}, std::size_t{5300}, packed.size() / 2, packed.size() - 1}) {
        if (size >= packed.size()) {
          continue;
        }
        const Bytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
        const SongPacker* packer = find_song_packer(cut, cut.size());
        Bytes rebuilt;
        Bytes silent_tail = whole;
        std::fill(silent_tail.end() -
                      static_cast<std::ptrdiff_t>(std::min(packed.size() - size, whole.size())),
                  silent_tail.end(), std::uint8_t{0});
        EXPECT_TRUE(packer == nullptr || !packer->rebuild(cut, rebuilt) || rebuilt == whole ||
                    (layout->reads_a_cut_tiny_sample && rebuilt == silent_tail))
            << layout->variant << ", " << song.name << " cut to " << size << ": " << packer->name;
      }
    }
  }
}

// Any byte spoiled: what is rebuilt, if anything, is a whole module.
TEST(SongLayouts, SpoiltBytesGiveAWholeModuleOrNone) {
  for (const TestLayout* layout : layouts()) {
    const Bytes packed =
        layout->pack(build::build_module(build::fitted_song(*layout, TestSong::many_cells)));
    for (std::size_t at = 0; at < packed.size(); at += 3) {
      for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
        Bytes spoilt = packed;
        spoilt[at] = value;
        const SongPacker* packer = find_song_packer(spoilt, spoilt.size());
        Bytes rebuilt;
        if (packer == nullptr || !packer->rebuild(spoilt, rebuilt)) {
          continue;
        }
        SourceHeader header;
        ASSERT_GE(rebuilt.size(), kSourceHeaderSize);
        decode_source_header(std::span(rebuilt).first<kSourceHeaderSize>(), header);
        EXPECT_EQ(rebuilt.size(),
                  module_size(SourceLayout{}, find_highest_stored_pattern(header.orders),
                              total_sample_length(header)))
            << layout->variant << " at " << at;
      }
    }
  }
}

// The Player 5.0A's most patterns, 127, each of tracks that take runs of
// rows back from earlier in their stream, and one that no position plays,
// whose tracks (never read by the replay routine) point anywhere.
TEST(ThePlayer, Reads50ASongsOf127PatternsWithReferencesBack) {
  build::ModuleSpec spec;
  build::set_sample_data(spec.samples[0], std::vector<std::uint8_t>(64, 9));
  for (unsigned p = 0; p < 127; ++p) {
    build::Pattern pattern{};
    for (unsigned row = 0; row < kRowCount; ++row) {
      for (unsigned channel = 0; channel < kChannelCount; ++channel) {
        if ((row + channel) % 2 == 0) {
          build::put_cell(pattern, row, channel,
                          encode_cell(PeriodTable[(p + channel + row % 8) % kNoteCount], 1,
                                      0xC, static_cast<std::uint8_t>(row % 4)));
        }
      }
    }
    spec.patterns.push_back(pattern);
    spec.orders[p] = static_cast<std::uint8_t>(p);
  }
  constexpr std::size_t kUnplayed = 60;
  spec.orders[kUnplayed] = kUnplayed - 1;
  spec.song_length = 127;
  const Bytes song = build::build_module(spec);
  Bytes packed = build::test_layout("P50A").pack(song);
  const std::size_t pointers = 4 + 6 * (packed[3] & 0x3F);
  std::fill_n(packed.begin() + static_cast<std::ptrdiff_t>(pointers + kUnplayed * 8), 8,
              std::uint8_t{0xFF});
  const SongPacker* packer = find_song_packer(packed, packed.size());
  ASSERT_NE(packer, nullptr);
  EXPECT_STREQ(packer->name, "The Player 5.0A");
  Bytes rebuilt;
  ASSERT_TRUE(packer->rebuild(packed, rebuilt));
  EXPECT_TRUE(played(rebuilt, true) == played(song, true));
}

}  // namespace
}  // namespace qvl
