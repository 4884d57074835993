// The checks every module packer's format goes through, as a table of
// cases per format family. A family's test file packs the project's test
// songs with its packer for tests (in tools/) and lists what must come out:
//
//   INSTANTIATE_TEST_SUITE_P(ThePlayer, PackedSongTest,
//                            ValuesIn(packed_song_cases("61A", pack_p61a,
//                                                       "The Player 6.1A", "The Player 6.1a")),
//                            PackedSongTest::name_of);
//   INSTANTIATE_TEST_SUITE_P(ThePlayer, DamagedSongTest, ValuesIn(damaged_cases()),
//                            DamagedSongTest::name_of);
//
// For each packed song, in a scratch directory:
//   - qvlconv converts it with status 0 and names its format in the line
//     behind the banner;
//   - qvl2mod's module of that target renders, in openmpt123, the same PCM
//     as the plain song;
//   - Debian's xmp, the independent reader, takes the packed file as that
//     format ("Module type"), gives it the plain song's "Duration", and
//     renders the same PCM from it as from the plain song.
// For each damaged one: qvlconv refuses it by name, status 1, no target.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "module_builder.h"
#include "packed_streams.h"

namespace qvl::testing {

// A packer for tests: a plain module's bytes in, the packed song out.
using SongPackerTool = Bytes (*)(const Bytes& module);

// A packer of tools/module_packers.h, which takes any bytes, as one of those.
template <Bytes (*pack)(std::span<const std::uint8_t>)>
Bytes span_packer(const Bytes& module) {
  return pack(module);
}

struct PackedSongCase {
  std::string name;         // the test's name: letters, digits and '_' only
  build::ModuleSpec song;   // the plain song
  SongPackerTool pack;
  std::string format;       // qvlconv's name for the format: "The Player 6.1A"
  std::string xmp_type;     // xmp's "Module type" for the packed file: "The Player 6.1a"
  // Bytes in front that xmp does not know (a mark that its reader of the
  // format does not skip): xmp is given the file without them.
  std::size_t xmp_skips = 0;
  // Whether xmp renders the packed file as it renders the plain song; off
  // only where xmp is known to read the format differently (say why).
  bool xmp_renders_alike = true;
};

// The songs every format packs: notes in all four channels over several
// patterns and an order list that repeats one, the effects a ProTracker
// song uses, looping and one-shot samples, unused and empty samples, a
// pattern break, rows that repeat and long runs of empty rows. Only
// periods of the note table and effects that play the same whatever the
// player (no 8xx, no E8x, no unused bytes that a packer drops): what a
// packer cannot store is its own table's business, not these songs'.
struct TestSong {
  std::string name;
  build::ModuleSpec song;
};
const std::vector<TestSong>& packer_test_songs();

// One case per test song, each named variant_song.
std::vector<PackedSongCase> packed_song_cases(const std::string& variant, SongPackerTool pack,
                                              const std::string& format,
                                              const std::string& xmp_type);

// The cases of several variants of a family, in turn.
struct PackedSongVariant {
  const char* variant;
  SongPackerTool pack;
  const char* format;
  const char* xmp_type;
};
std::vector<PackedSongCase> packed_song_cases(const std::vector<PackedSongVariant>& variants);

inline void PrintTo(const PackedSongCase& c, std::ostream* out) { *out << c.name; }

class PackedSongTest : public ::testing::TestWithParam<PackedSongCase> {
 public:
  static std::string name_of(const ::testing::TestParamInfo<PackedSongCase>& info) {
    return info.param.name;
  }
};

struct DamagedSongCase {
  std::string name;  // letters, digits and '_' only
  Bytes bytes;       // the damaged packed song
  // The refusal: "packed.song is a damaged <format> module!"; empty when
  // so little of the format is left that the file reads as no module at
  // all ("packed.song is not a ProTracker module!").
  std::string format;
};

inline void PrintTo(const DamagedSongCase& c, std::ostream* out) { *out << c.name; }

class DamagedSongTest : public ::testing::TestWithParam<DamagedSongCase> {
 public:
  static std::string name_of(const ::testing::TestParamInfo<DamagedSongCase>& info) {
    return info.param.name;
  }
};

// Helpers for the damaged tables: the first keep bytes of a packed song;
// the song with the byte at offset replaced; a big-endian word replaced.
Bytes cut_to(Bytes bytes, std::size_t keep);
Bytes with_byte(Bytes bytes, std::size_t offset, std::uint8_t value);
Bytes with_word(Bytes bytes, std::size_t offset, std::uint16_t value);

// The plain module of the test song named (one of packer_test_songs()).
Bytes test_song_module(const std::string& name);

}  // namespace qvl::testing
