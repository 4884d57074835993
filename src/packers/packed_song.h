// Reading a song that a module packer stored, and making the module it
// holds: bounded reads of the file's fields and marks, the sample records
// and the one check of a sample's fields, the song as a layout's header
// gives it, and the rebuilt module, assembled into the bytes of a plain
// 31-sample, 4-channel module. Every read is checked against the bytes in
// hand first; a layout's own fields and rules stay in its own file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "io/byte_order.h"
#include "protracker/header.h"
#include "protracker/layout.h"

namespace qvl::packed {

using Bytes = std::span<const std::uint8_t>;

// Whether bytes [offset, offset + count) lie inside bytes, without
// overflowing on large values read from a damaged file.
constexpr bool has_bytes(Bytes bytes, std::uint64_t offset, std::uint64_t count) {
  return offset <= bytes.size() && count <= bytes.size() - offset;
}

// Callers check has_bytes first.
inline std::uint16_t be16(Bytes bytes, std::size_t offset) {
  return decode_be16(bytes.data() + offset);
}

inline std::uint32_t be32(Bytes bytes, std::size_t offset) {
  return (static_cast<std::uint32_t>(be16(bytes, offset)) << 16) | be16(bytes, offset + 2);
}

// Whether mark stands at offset, all of it inside bytes. A mark is a
// literal or an array, never a std::string_view constant, which the DOS
// programs' 16-bit code would load from above the first 64 KiB, where it
// reaches with 16-bit addresses only.
inline bool has_mark(Bytes bytes, std::uint64_t offset, std::string_view mark) {
  if (!has_bytes(bytes, offset, mark.size())) {
    return false;
  }
  for (std::size_t i = 0; i < mark.size(); ++i) {
    if (bytes[static_cast<std::size_t>(offset) + i] != static_cast<std::uint8_t>(mark[i])) {
      return false;
    }
  }
  return true;
}

// The sample record that ProTracker's 30-byte one shrinks to without its
// name: length, finetune, volume, loop start and loop length, the three
// words counting 2-byte units.
inline constexpr std::size_t kPackedSampleSize = 8;

// The bytes of a loop of words: a loop of no words (which many packers
// write for "no loop") is ProTracker's loop of one word.
constexpr std::uint32_t loop_bytes(std::uint16_t words) { return 2U * (words == 0 ? 1U : words); }

// A sample as the packers keep it: lengths in words as they stand, no name.
constexpr SampleHeader word_sample(std::uint16_t length, std::uint8_t finetune, std::uint8_t volume,
                                   std::uint16_t loop_start, std::uint16_t loop_length) {
  SampleHeader sample;
  sample.length = 2U * length;
  sample.finetune = finetune;
  sample.volume = volume;
  sample.loop_start = 2U * loop_start;
  sample.loop_length = 2U * loop_length;
  return sample;
}

// The 8-byte record, its loop's length as loop_bytes gives it.
SampleHeader decode_packed_sample(const std::uint8_t* record);

// What a layout asks of a stored sample's loop. Each packer wrote its
// records its own way, and a layout that takes the fields as loosely as
// its own player does reads the files that are out there.
enum class LoopRule {
  none,           // not looked at
  starts_inside,  // starts inside the sample, or at its end: a loop that runs
                  // past the end is passed on, for the converter to cut as in
                  // any module
  // ends inside the sample, a word past its end at most; an empty sample's
  // loop is ProTracker's "none" (2 bytes at most, from 0), and a loop of no
  // bytes may start anywhere
  inside,
  // ends inside the sample, a word past its end at most, a loop of no bytes
  // too; an empty sample's loop is not looked at
  inside_of_bytes,
};

// Whether a stored sample's fields hold what a tracker gives them: a
// finetune up to 15, a volume up to 64, and a loop as the rule asks.
bool is_plausible_sample(const SampleHeader& sample, LoopRule rule);

// The packers that keep a sample's length in a word of words and hold no
// sample longer than 64 KiB, as ProTracker's player.
constexpr bool fits_64_kib(const SampleHeader& sample) { return sample.length <= 0x10000; }

// Whether the samples hold any bytes at all: a song without samples is
// not one.
bool has_sample_data(const SourceHeader& header);

// Samples first to 31 as a layout that keeps fewer leaves them: empty,
// with ProTracker's loop of one word.
void clear_samples_from(SourceHeader& header, std::size_t first);

// The title, the samples, the song length, the byte behind it and the
// order table of a ProTracker module's first 1080 bytes, for the layouts
// that kept them where a module has them. The signature is left empty.
// front must hold kSignatureOffset bytes.
void decode_module_front(Bytes front, SourceHeader& header);

// Whether the song length is 1 to last_length and every order entry below
// pattern_limit, those behind the song length 0 (but for the first
// loose_entries of them), as these layouts write them.
bool is_plausible_order_table(const SourceHeader& header, std::uint8_t last_length,
                              unsigned pattern_limit, std::size_t loose_entries = 0);

// What a layout's header says of the song: the rebuilt module's header (no
// patterns' count yet where the layout numbers them anew), where the stored
// patterns or tracks start and how many there are, and where the samples'
// bytes start. A layout that needs more says so in a song of its own.
struct PackedSong {
  SourceHeader header;
  std::size_t patterns_at = 0;
  std::size_t pattern_count = 0;
  std::uint64_t samples_at = 0;
  // The last bytes of the samples that may lie behind the file's end, as
  // assemble_with_samples takes them.
  std::uint64_t silent_tail = 0;
};

// The ProTracker module that a packed song is rebuilt into.
struct RebuiltModule {
  // Title, samples (lengths in bytes), song length, restart byte and order
  // table; the signature is written as "M.K." whatever this holds.
  SourceHeader header;
  // The patterns, 1024 bytes each, in the plain layout: 64 rows of 4 cells.
  std::vector<std::uint8_t> patterns;
  // The samples' bytes, signed, one after another in sample order.
  std::vector<std::uint8_t> sample_data;
};

// The module's bytes into module, the samples' bytes as the module holds
// them. False, and module left as it was, when they are not exactly what
// the header that they are written under describes (the patterns its order
// table names, all 128 entries counted, and its samples' lengths, each of
// whole words that a length word holds): every
// layout's rebuild ends here, so none can hand the converter a module
// whose sample bytes would be read as patterns, or the other way round.
bool assemble_module(const RebuiltModule& rebuilt, std::vector<std::uint8_t>& module);

// The module's bytes into module, with the samples' bytes taken one after
// another from samples_at in source on (the song's file, or a file of
// samples beside it). False when source ends before them: a cut file,
// which the layouts' tests still take as theirs, to be refused as damaged;
// but for the last silent_tail bytes, which a layout whose player reads
// such a file may let lie behind its end: they are silence.
bool assemble_with_samples(RebuiltModule& rebuilt, Bytes source, std::uint64_t samples_at,
                           std::vector<std::uint8_t>& module, std::uint64_t silent_tail = 0);

// The same with each sample's bytes taken from its own address in source
// (its length as the header has it), for the layouts that name each
// sample by its address.
bool assemble_with_addressed_samples(RebuiltModule& rebuilt, Bytes source,
                                     std::span<const std::uint32_t> addresses,
                                     std::vector<std::uint8_t>& module);

// The rebuild of a layout read in two steps, as most are: read_song reads
// and checks the header's fields into a song as constructed (front may be
// the file's front alone, its size file_size), read_patterns rebuilds the
// patterns from the whole file into rebuilt, whose header is the song's
// already, and the samples' bytes follow from song.samples_at on.
template <typename Song>
using SongReader = bool (*)(Bytes front, std::uint64_t file_size, Song& song);
template <typename Song>
using PatternReader = bool (*)(Bytes file, Song& song, RebuiltModule& rebuilt);

template <typename Song, SongReader<Song> read_song, PatternReader<Song> read_patterns>
bool rebuild_song(Bytes file, std::vector<std::uint8_t>& module) {
  Song song;
  RebuiltModule rebuilt;
  if (!read_song(file, file.size(), song)) {
    return false;
  }
  rebuilt.header = song.header;
  return read_patterns(file, song, rebuilt) &&
         assemble_with_samples(rebuilt, file, song.samples_at, module, song.silent_tail);
}

// The test of a layout whose header decides alone, by its mark or by
// tables that decide as one: a file cut behind it, or whose patterns do
// not read, is a damaged song.
template <typename Song, SongReader<Song> read_song>
bool header_reads(Bytes front, std::uint64_t file_size) {
  Song song;
  return read_song(front, file_size, song);
}

// The test of a layout without a mark whose patterns front holds whole (a
// layout that addresses them by words keeps them in the first 64 KiB):
// its header reads, the file reaches its samples (looked at first where
// the header says where they are, as it is cheaper), and its patterns
// read; a file cut in its samples is a damaged song.
template <typename Song, SongReader<Song> read_song, PatternReader<Song> read_patterns>
bool reads_to_its_samples(Bytes front, std::uint64_t file_size) {
  Song song;
  if (!read_song(front, file_size, song) || file_size < song.samples_at) {
    return false;
  }
  RebuiltModule rebuilt;
  rebuilt.header = song.header;
  return read_patterns(front, song, rebuilt) && file_size >= song.samples_at;
}

// A layout of several versions shares one piece of code among them (the
// DOS helper programs have little room for code): its functions take the
// version, and a row gets one version's from these. test(version, front,
// file_size) and rebuild(version, file, module) as a row's; read_song as
// rebuild_song's, reading the version that the song notes (song.version).
template <auto test, auto version>
bool is_version(Bytes front, std::uint64_t file_size) {
  return test(version, front, file_size);
}

template <auto rebuild, auto version>
bool rebuild_version(Bytes file, std::vector<std::uint8_t>& module) {
  return rebuild(version, file, module);
}

template <typename Song, auto version, SongReader<Song> read_song>
bool read_version(Bytes front, std::uint64_t file_size, Song& song) {
  song.version = version;
  return read_song(front, file_size, song);
}

}  // namespace qvl::packed
