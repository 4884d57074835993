// Slamtilt: the mark "STIM", patterns of four tracks that skip runs of
// empty rows, and each sample's record in front of its bytes.
//
//   0     "STIM"
//   4     where the sample table starts (a longword)
//   8     8 bytes whose use is not known
//   16    the sample count (31 at most), the song length (128 at most) and
//         the number of patterns stored (1 to 64), words
//   22    the order table, 128 bytes
//   150   64 longwords: each pattern's address, counted from byte 12
//   406   ... each pattern: the offsets of its four tracks from the
//         pattern's start (words), and the tracks, each cell of 1 or 3
//         bytes: 0x80 + n skips n + 1 empty rows; otherwise the effect's
//         low 2 bits (bits 5-6) and the sample (bits 0-4), the effect's
//         high 2 bits (bits 6-7) and the note (bits 0-5: 0 for none, 2 to
//         37 for notes 1 to 36), the parameter
//   then  the sample table: for each sample, where its record starts
//         (longwords, counted from the table), and each record: 8 bytes
//         (length, finetune, volume, loop start, loop length, in words)
//         right in front of the sample's bytes
#include <array>

#include "packers/packed_patterns.h"
#include "packers/song_packer.h"

namespace qvl::packed {
namespace {

constexpr std::size_t kTableField = 4;
constexpr std::size_t kSampleCountField = 16;
constexpr std::size_t kSongLengthField = 18;
constexpr std::size_t kPatternCountField = 20;
constexpr std::size_t kOrdersAt = 22;
constexpr std::size_t kAddressesAt = kOrdersAt + kOrderCount;  // 150
constexpr std::size_t kMostPatterns = 64;
constexpr std::size_t kHeaderSize = kAddressesAt + kMostPatterns * 4;  // 406
constexpr std::size_t kAddressBase = 12;
// Another player takes no file whose sample table's address has a high
// word above 16.
constexpr std::uint32_t kHighestTableAddress = 0x10FFFF;
constexpr std::uint8_t kSkipRows = 0x80;

static_assert(kHeaderSize == 406);

struct SlamtiltSong : PackedSong {
  std::size_t samples = 0;
  std::uint32_t table_at = 0;
};

bool read_song(Bytes front, std::uint64_t /*file_size*/, SlamtiltSong& song) {
  if (front.size() < kHeaderSize || !has_mark(front, 0, "STIM")) {
    return false;
  }
  song.table_at = be32(front, kTableField);
  song.samples = be16(front, kSampleCountField);
  const std::uint16_t positions = be16(front, kSongLengthField);
  song.pattern_count = be16(front, kPatternCountField);
  if (song.table_at < kHeaderSize || song.table_at > kHighestTableAddress ||
      song.samples > kSampleCount || positions == 0 ||
      positions > kOrderCount || song.pattern_count == 0 || song.pattern_count > kMostPatterns) {
    return false;
  }
  song.header.song_length = static_cast<std::uint8_t>(positions);
  song.header.restart = kOrderCount - 1;
  // Behind the song, an order entry that names no stored pattern (players
  // read none there) is written as 0.
  for (std::size_t position = 0; position < kOrderCount; ++position) {
    const std::uint8_t pattern = front[kOrdersAt + position];
    if (pattern >= song.pattern_count && position < positions) {
      return false;
    }
    song.header.orders[position] = pattern < song.pattern_count ? pattern : 0;
  }
  // The patterns that the order table names, of those stored.
  song.pattern_count = find_highest_stored_pattern(song.header.orders) + 1U;
  return true;
}

// The notes are stored one above ProTracker's numbers (2 for its lowest);
// 1, a note under its lowest, plays as its lowest.
constexpr unsigned played_note(unsigned stored) { return stored > 1 ? stored - 1 : stored; }

// One step of a track at at, which moves past it: a run of empty rows,
// or a cell; none (0 rows) where it is none that the layout holds or runs
// past the file's end.
std::size_t read_step(Bytes file, std::size_t& at, CellBytes& cell) {
  if (!has_bytes(file, at, 1)) {
    return 0;
  }
  const std::uint8_t first = file[at];
  if ((first & kSkipRows) != 0) {
    ++at;
    return (first & ~kSkipRows) + 1U;
  }
  std::uint16_t period = 0;
  if (!has_bytes(file, at, 3) || !note_to_period(played_note(file[at + 1] & 0x3F), period)) {
    return 0;
  }
  const std::uint8_t second = file[at + 1];
  const auto effect = static_cast<std::uint8_t>(((second >> 4) & 0x0C) | (first >> 5));
  cell = encode_cell(period, first & 0x1F, effect, file[at + 2]);
  at += 3;
  return 1;
}

bool read_patterns(Bytes file, SlamtiltSong& song, RebuiltModule& rebuilt) {
  rebuilt.patterns.assign(song.pattern_count * kPatternSize, 0);
  for (std::size_t number = 0; number < song.pattern_count; ++number) {
    const std::uint64_t at = std::uint64_t{be32(file, kAddressesAt + 4 * number)} + kAddressBase;
    if (at < kHeaderSize || !has_bytes(file, at, 2 * kChannelCount)) {
      return false;
    }
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
      const std::uint64_t track_at = at + be16(file, static_cast<std::size_t>(at) + 2 * channel);
      auto step_at = static_cast<std::size_t>(track_at);
      if (track_at >= file.size() ||
          !read_track_of_runs(step_at, pattern_of(rebuilt.patterns, number), channel,
                              [&](std::size_t& at_step, CellBytes& cell) {
                                return read_step(file, at_step, cell);
                              })) {
        return false;
      }
    }
  }
  return true;
}

// The samples from the table, each record in front of its bytes.
bool read_samples(Bytes file, const SlamtiltSong& song, RebuiltModule& rebuilt,
                  std::array<std::uint32_t, kSampleCount>& sample_at) {
  clear_samples_from(rebuilt.header, 0);
  if (!has_bytes(file, song.table_at, 4 * song.samples)) {
    return false;
  }
  for (std::size_t i = 0; i < song.samples; ++i) {
    const std::uint64_t record =
        std::uint64_t{song.table_at} + be32(file, song.table_at + 4 * i);
    if (!has_bytes(file, record, kPackedSampleSize)) {
      return false;
    }
    SampleHeader& sample = rebuilt.header.samples[i];
    sample = decode_packed_sample(file.data() + record);
    sample_at[i] = static_cast<std::uint32_t>(record + kPackedSampleSize);
    // The loops are not looked at, as its players look at none.
    if (!is_plausible_sample(sample, LoopRule::none)) {
      return false;
    }
  }
  return has_sample_data(rebuilt.header);
}

bool rebuild_slamtilt(Bytes file, std::vector<std::uint8_t>& module) {
  SlamtiltSong song;
  RebuiltModule rebuilt;
  std::array<std::uint32_t, kSampleCount> sample_at{};
  if (!read_song(file, file.size(), song)) {
    return false;
  }
  rebuilt.header = song.header;
  return read_patterns(file, song, rebuilt) && read_samples(file, song, rebuilt, sample_at) &&
         assemble_with_addressed_samples(rebuilt, file, sample_at, module);
}

}  // namespace

// The mark and a header that reads decide: a file whose patterns or
// samples do not read is a damaged song.
extern const SongPacker kSlamtilt{
    .name = "Slamtilt",
    .prefixes = {"STIM"},
    .mark = PackerMark::own,
    .matches = header_reads<SlamtiltSong, read_song>,
    .rebuild = rebuild_slamtilt,
};

}  // namespace qvl::packed
