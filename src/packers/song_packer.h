// Songs that a module packer stored in a layout of its own (The Player,
// ProRunner, NoisePacker, ...): a ProTracker song rearranged, and often
// squeezed, for a demo or a game. Each layout is one file of src/packers/,
// which defines the layout's row, a SongPacker: its name, the prefixes of
// its songs' names, its mark, and two functions: one that tells from the
// layout's own structure whether bytes are in that layout, and one that
// rebuilds in memory the ProTracker module those bytes hold. The rebuilt
// module then takes the ordinary path, so placement, notes, the report,
// warnings and the exact-size rule are shared with plain modules.
// song_packers.cc lists the rows; packed_song.h and packed_patterns.h are
// what the layouts share. Which step of the recognition tries a layout is
// its mark's (recognise/recognise.h). A layout whose songs may keep their
// samples in a file of their own beside the song's, as demos and games
// loaded them, says so in its row too: that file's prefix, and how a song
// is read with it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "protracker/layout.h"

namespace qvl {

// A packer's layout never takes more bytes than the module it holds (it
// drops or squeezes, and adds a few hundred bytes of tables at most), so no
// longer file is taken for a packed song, and a packed song is read with
// this bound.
inline constexpr std::size_t kLargestPackedSongSize = kLargestModuleSize;

// What a layout is known by.
enum class PackerMark {
  none,  // its structure alone
  // a tag of its own that decides, as a format's mark does ("SNT." where a
  // module's signature stands, "MEXX" at the start, a replay routine), or
  // tables that decide as one
  own,
  protracker,  // ProTracker's "M.K.", over records and cells of its own
};

// How a layout reads a song that keeps its samples in a file of their own
// (the sample file), which holds the samples' bytes one after another from
// its first byte on, as the song's file would hold them at its end.
struct SampleFileReader {
  // Whether the song's whole file holds none of its samples' bytes, its
  // tables and tracks read whole: it is read with its sample file.
  bool (*holds_no_samples)(std::span<const std::uint8_t> song);
  // Rebuilds the module from the song's file (its first song_size bytes)
  // with the sample file behind it, as rebuild does from one file. False
  // when either is damaged or cut, or the song holds samples itself.
  bool (*rebuild)(std::span<const std::uint8_t> song_and_samples, std::size_t song_size,
                  std::vector<std::uint8_t>& module);
};

struct SongPacker {
  // What the report and a refusal call the format: "The Player 6.1A".
  const char* name;
  // The prefixes with which Amiga collections name its songs ("P61" in
  // "P61.intro"), for the naming rule (commands/output_name.h). The build
  // reads them from the row's text (cmake/name_prefixes.cmake), so a row
  // writes them on one line: .prefixes = {"P61", "P61A"}, (null for none:
  // a DOS program keeps this table with little room to spare).
  std::array<const char*, 2> prefixes;
  PackerMark mark;
  // Whether the file is in this format. front is its first bytes (all of
  // them, or at least the recognition step's front), file_size its size;
  // every count, offset and length looked at is checked against both.
  bool (*matches)(std::span<const std::uint8_t> front, std::uint64_t file_size);
  // Rebuilds the ProTracker module that the whole file holds into module
  // (the plain 31-sample, 4-channel layout). False when the file is
  // damaged or cut: an offset, count or length points outside it.
  bool (*rebuild)(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);
  // For a layout whose songs may keep their samples in a sample file: the
  // prefix of that file's name, which takes the place of the song's own
  // prefix ("SMP.intro" beside "P61.intro", "intro.smp" beside
  // "intro.p61"), on a line of its own as the build reads it (.sample_prefix
  // = "SMP",), and how such a song is read. Null for the others.
  const char* sample_prefix = nullptr;
  const SampleFileReader* sample_file = nullptr;
};

// Every format, in the order in which they are tried: the stricter tests
// first, so that a file is named by the format that fits it best. A DOS
// program knows the rows whose layouts it does not hold by name and mark
// alone (song_helpers.h).
std::span<const SongPacker* const> song_packers();

// The first format whose test front passes, whatever its mark, or null;
// null for a file longer than kLargestPackedSongSize.
const SongPacker* find_song_packer(std::span<const std::uint8_t> front, std::uint64_t file_size);

// The same among the formats known by the mark given: one step of the
// recognition.
const SongPacker* find_song_packer(std::span<const std::uint8_t> front, std::uint64_t file_size,
                                   PackerMark mark);

// Whether front holds Wanton Packer's mark ("WN" where a module's
// signature stands) and 127 behind its song length: what names a file
// Wanton Packer's whether or not the rest of it reads, for the
// recognition's table of marks.
bool holds_wanton_header(std::span<const std::uint8_t> front);

}  // namespace qvl
