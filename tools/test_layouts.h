// The module packers' layouts as the tests see them: for each layout that
// qvlconv reads, a packer for tests (tools/layouts/, one file for each
// file of src/packers/, with packing.h) and a row that says what the tests
// may ask of it. The layouts' unit tests, the end-to-end tests, the
// fuzzers' seeds (make_seeds, and so the fuzz corpora, the Windows test
// and the page's node test) all read the rows; a layout's file gives its
// rows by a function of its own, and the build lists the files
// (cmake/test_layouts.cmake).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "module_builder.h"
#include "packing.h"
#include "test_songs.h"

namespace qvl::build {

// A set of test songs.
using TestSongs = unsigned;

constexpr TestSongs songs_of(std::initializer_list<TestSong> songs) {
  TestSongs set = 0;
  for (const TestSong song : songs) {
    set |= 1U << static_cast<unsigned>(song);
  }
  return set;
}

constexpr bool holds(TestSongs set, TestSong song) {
  return (set & (1U << static_cast<unsigned>(song))) != 0;
}

inline constexpr TestSongs kAllTestSongs =
    songs_of({TestSong::full, TestSong::sparse, TestSong::triangles, TestSong::one_note,
              TestSong::many_cells, TestSong::reencoded});
// The songs of the end-to-end tests, which every layout holds but where
// its row says, and those and the unit tests' songs of plain cells, which
// most layouts hold.
inline constexpr TestSongs kPlayedSongs =
    songs_of({TestSong::full, TestSong::sparse, TestSong::triangles});
inline constexpr TestSongs kPlainSongs =
    kPlayedSongs | songs_of({TestSong::one_note, TestSong::many_cells});

// What a layout cannot give back of a song, which the tests that compare
// the rebuilt module with the song leave out (the manual's table says all
// of it; those that play the song hear what the layout plays).
struct Losses {
  bool title = false;
  bool sample_names = false;
  bool rows_behind_breaks = false;  // it stores a pattern up to its first break or jump
  bool break_row = false;           // its player breaks every pattern to row 0
};

// A file in a layout, damaged or cut, and the refusal it must get: "is a
// damaged <format> module!", or none when so little of the layout is left
// that the file reads as no module ("is not a ProTracker module!").
struct DamagedSong {
  std::string name;  // letters, digits and '_'
  Bytes bytes;
  std::string format;
};

// The fuzzers' seed songs (make_seeds): a small module of many kinds of
// cells, with its loops inside its samples as the packers store them, or
// with its loops starting on an even word and its cells naming samples that
// have bytes, as the layouts that keep a module's shape hold it.
enum class SeedSong { packable, keeping };

struct TestLayout {
  // The name of its tests and its cases: letters, digits and '_'.
  const char* variant;
  // What qvlconv calls the layout: its row's name in src/packers/.
  const char* format;
  Bytes (*pack)(std::span<const std::uint8_t> module);
  // The test songs it can hold, once fit has taken out of a song what the
  // layout cannot hold (nothing, when null), and fit_for_xmp what xmp
  // reads differently (the end-to-end tests give both players the song
  // without it).
  TestSongs songs = kPlayedSongs;
  void (*fit)(ModuleSpec& song) = nullptr;
  void (*fit_for_xmp)(ModuleSpec& song) = nullptr;
  Losses loses{};
  // Debian's xmp, the second reader: the "Module type" it names the
  // layout by (null where it does not read it), the songs it reads and
  // those whose sound it renders as from the plain song (the row says why
  // not), and bytes in front that it does not know (a mark its reader of
  // the layout does not skip), which it is given the file without.
  const char* xmp_type = nullptr;
  TestSongs xmp_reads = kPlayedSongs;
  TestSongs xmp_sound = kPlayedSongs;
  std::size_t xmp_skips = 0;
  // The least file xmp reads in the layout: both programs are given a
  // shorter one with zeros behind it, which qvlconv leaves unread as it
  // does any bytes behind a packed song.
  std::size_t xmp_least_size = 0;
  // Files in the layout damaged or cut, and their refusals; and whether a
  // file that ends inside its last sample, where that is a tiny one, is
  // still read, the missing bytes silent, as its players read it.
  std::vector<DamagedSong> (*damaged)(const TestLayout& layout) = nullptr;
  bool reads_a_cut_tiny_sample = false;
  // The name of its file among the fuzzers' seeds (none when null), and
  // the seed song it holds.
  const char* seed = nullptr;
  SeedSong seed_song = SeedSong::packable;
};

// Every row of every file of tools/layouts/.
std::vector<const TestLayout*> test_layouts();

// The row of a variant; fails the program when there is none.
const TestLayout& test_layout(std::string_view variant);

// The test song as the layout can hold it, and as xmp reads it too; the
// latter packed.
ModuleSpec fitted_song(const TestLayout& layout, TestSong song);
ModuleSpec played_song(const TestLayout& layout, TestSong song);
Bytes packed_song(const TestLayout& layout, TestSong song = TestSong::full);

// For the damaged cases: the first keep bytes; a byte, or a big-endian
// word, replaced.
Bytes cut_to(Bytes bytes, std::size_t keep);
Bytes with_byte(Bytes bytes, std::size_t offset, std::uint8_t value);
Bytes with_word(Bytes bytes, std::size_t offset, std::uint16_t value);

// What layouts cannot hold, for their fits: finetunes; loops that do not
// run to their samples' ends or start at their first byte; pattern breaks;
// the effects that held(effect, parameter) refuses.
void no_finetunes(ModuleSpec& song);
void loops_to_the_end(ModuleSpec& song);
void no_pattern_breaks(ModuleSpec& song);
template <typename Held>
void without_effects(ModuleSpec& song, Held held) {
  for (Pattern& pattern : song.patterns) {
    for (std::size_t cell = 0; cell < kCellsPerPattern; ++cell) {
      std::uint8_t* bytes = pattern.data() + cell * kCellSize;
      if (!held(static_cast<std::uint8_t>(bytes[2] & 0x0F), bytes[3])) {
        bytes[2] &= 0xF0;
        bytes[3] = 0;
      }
    }
  }
}

}  // namespace qvl::build
