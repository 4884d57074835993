// Magnetic Fields Packer: a game's replay routine that keeps a song in two
// files, the song ("MFP.NAME") and its samples ("SMP.NAME"). The song
// stores one pattern a position, each as four tracks, each track once
// however many patterns use it, and each track as a tree of its 64 rows
// in which equal blocks of rows, and equal cells, are stored once.
//
// The song's file, words big-endian:
//   0    31 sample records of 8 bytes: length, finetune, volume, loop
//        start, loop length (words; a sample with bytes has a loop of one
//        word at least)
//   248  the number of patterns, which is the song length too
//   249  127
//   250  the order table (128)
//   378  the number of patterns again, as a word, twice
//   382  each pattern's four track offsets, from behind this table
//   then the tracks. A track is 4 bytes that point at 4 blocks of 4 bytes
//        that point at 4 blocks of 4 bytes, each a row's half offset of
//        its cell (a ProTracker cell); every pointer an offset from the
//        track's start, so that row 16 k + 4 x + y is the cell at
//        2 × c[b[a[k] + x] + y], a, b and c the track's bytes.
// The sample file holds the samples' bytes one after another.
//
// What cannot come back: the title and sample names, the order table's
// reuse of patterns (each position comes back as a pattern of its own, as
// it is stored), and patterns behind the highest that a position plays.
#include "packers/packed_patterns.h"
#include "packers/song_packer.h"

namespace qvl::packed {
namespace {

constexpr std::size_t kCountAt = kSampleCount * kPackedSampleSize;  // 248
constexpr std::size_t kRestartAt = kCountAt + 1;
constexpr std::size_t kOrdersAt = kRestartAt + 1;
constexpr std::size_t kCountWordsAt = kOrdersAt + kOrderCount;  // 378
constexpr std::size_t kTableAt = kCountWordsAt + 4;
constexpr std::uint8_t kRestartByte = 127;
constexpr unsigned kMostPatterns = 127;
constexpr std::size_t kBlockSize = 4;
constexpr std::uint16_t kLongestSampleWords = 0x7FFF;

// The fields of a sample record as the replay routine's reader checks them
// (in words): the loop inside the sample, and one of a word at least for a
// sample with bytes.
bool is_stored_sample(const std::uint8_t* record) {
  const unsigned length = decode_be16(record);
  const unsigned loop_start = decode_be16(record + 4);
  const unsigned loop_length = decode_be16(record + 6);
  return length <= kLongestSampleWords && record[2] <= kHighestFinetune &&
         record[3] <= kHighestVolume && loop_start <= length &&
         loop_start + loop_length <= length + 1 && (length == 0 || loop_length != 0);
}

// The header: where the tracks start, and the samples at the song file's
// end, in the sample file.
bool read_song(Bytes front, std::uint64_t file_size, PackedSong& song) {
  if (!has_bytes(front, 0, kTableAt) || front[kRestartAt] != kRestartByte) {
    return false;
  }
  const unsigned count = front[kCountAt];
  if (count == 0 || count > kMostPatterns || be16(front, kCountWordsAt) != count ||
      be16(front, kCountWordsAt + 2) != count ||
      !has_bytes(front, kTableAt, count * kChannelCount * 2U)) {
    return false;
  }
  SourceHeader& header = song.header;
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const std::uint8_t* record = front.data() + i * kPackedSampleSize;
    if (!is_stored_sample(record)) {
      return false;
    }
    header.samples[i] = decode_packed_sample(record);
  }
  header.song_length = static_cast<std::uint8_t>(count);
  header.restart = kRestartByte;
  // Behind the song length the order table is not played: it is written
  // empty.
  for (std::size_t position = 0; position < count; ++position) {
    header.orders[position] = front[kOrdersAt + position];
    if (header.orders[position] >= count) {
      return false;
    }
  }
  song.pattern_count = count;
  song.patterns_at = kTableAt + count * kChannelCount * 2U;
  song.samples_at = file_size;
  return has_sample_data(header);
}

// The track at offset of the track data into channel of pattern: every
// block and cell it points at inside bytes.
bool read_track(Bytes bytes, std::size_t track, std::span<std::uint8_t> pattern,
                std::size_t channel) {
  const auto block_at = [&](std::size_t at) { return has_bytes(bytes, at, kBlockSize); };
  if (!block_at(track)) {
    return false;
  }
  for (std::size_t k = 0; k < kBlockSize; ++k) {
    const std::size_t second = track + bytes[track + k];
    if (!block_at(second)) {
      return false;
    }
    for (std::size_t x = 0; x < kBlockSize; ++x) {
      const std::size_t third = track + bytes[second + x];
      if (!block_at(third)) {
        return false;
      }
      for (std::size_t y = 0; y < kBlockSize; ++y) {
        const std::size_t cell = track + 2U * bytes[third + y];
        if (!has_bytes(bytes, cell, kCellSize) || bytes[cell] > kHighestFirstCellByte) {
          return false;
        }
        const std::size_t row = (k * kBlockSize + x) * kBlockSize + y;
        put_cell(pattern, cell_offset(0, row, channel), plain_cell_at(bytes.data() + cell));
      }
    }
  }
  return true;
}

// Every stored pattern's tracks must read; the module keeps those up to
// the highest that a position plays (in every file the packer wrote, all of
// them).
bool read_patterns(Bytes file, PackedSong& song, RebuiltModule& rebuilt) {
  if (!rebuild_table_patterns(
          file, kTableAt, song.pattern_count, ChannelOrder::first_to_fourth,
          [&](std::size_t offset, std::size_t pattern, std::size_t channel) {
            return read_track(file, song.patterns_at + offset,
                              pattern_of(rebuilt.patterns, pattern), channel);
          },
          rebuilt.patterns)) {
    return false;
  }
  rebuilt.patterns.resize((find_highest_stored_pattern(rebuilt.header.orders) + 1U) *
                          kPatternSize);
  return true;
}

}  // namespace

// No mark: the count of patterns written three times, 127 behind it, and
// tracks that read; the samples always in the sample file.
extern const SongPacker kMagneticFieldsPacker{
    .name = "Magnetic Fields Packer",
    .prefixes = {"MFP"},
    .mark = PackerMark::none,
    .matches = reads_to_its_samples<PackedSong, read_song, read_patterns>,
    .rebuild = rebuild_without_sample_file<PackedSong, read_song, read_patterns>,
    .sample_prefix = "SMP",
    .sample_file = &kSampleFileReader<PackedSong, read_song, read_patterns>,
};

}  // namespace qvl::packed
