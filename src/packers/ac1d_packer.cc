// AC1D Packer: the mark AC 1D behind the song length, and patterns of
// four tracks that skip runs of empty rows.
//
//   0     the song length (1 to 127), then the restart byte
//   2     the mark, bytes AC 1D
//   4     where the samples' bytes start (a longword, even)
//   8     31 sample records of 8 bytes
//   256   128 longwords: each pattern's address, the first at 896 (some
//         files count them from elsewhere: the first is read as 896), the
//         address behind the last pattern, then zeros
//   768   the order table, 128 bytes
//   896   the patterns: 12 bytes (three longwords whose use is not known),
//         then the four tracks one after another, each cell of 1 to 3
//         bytes: 0x80 + n skips n empty rows; otherwise bit 6 is the
//         sample number's bit 4 and bits 0-5 the note (0x0C to 0x2F for
//         notes 1 to 36, 0x3F for none); the next byte holds the sample's
//         low nibble and the effect, and the parameter follows but where
//         a note's effect is 7, which stands for none.
//
// Every pattern the order table names is stored, played or not.
#include <algorithm>

#include "packers/packed_patterns.h"
#include "packers/song_packer.h"

namespace qvl::packed {
namespace {

constexpr std::size_t kMarkAt = 2;
constexpr std::size_t kSamplesField = 4;
constexpr std::size_t kRecordsAt = 8;
constexpr std::size_t kAddressesAt = 256;
constexpr std::size_t kOrdersAt = 768;
constexpr std::size_t kPatternsAt = kOrdersAt + kOrderCount;  // 896
constexpr std::size_t kPatternHeaderSize = 12;
// As another player reads them: no more patterns than that, no record
// longer than 32767 words.
constexpr std::size_t kMostPatterns = 64;
constexpr std::uint16_t kLongestSampleWords = 0x7FFF;

constexpr std::uint8_t kSkipRows = 0x80;
constexpr std::uint8_t kHighSample = 0x40;
constexpr std::uint8_t kNoNote = 0x3F;
constexpr std::uint8_t kFirstNote = 0x0C;
constexpr std::uint8_t kNoEffect = 0x07;

struct Ac1dSong : PackedSong {
  std::uint32_t first_address = 0;
};

bool read_song(Bytes front, std::uint64_t /*file_size*/, Ac1dSong& song) {
  if (front.size() < kPatternsAt || !has_mark(front, kMarkAt, "\xAC\x1D")) {
    return false;
  }
  song.header.song_length = front[0];
  song.header.restart = front[1];
  song.samples_at = be32(front, kSamplesField);
  if (song.header.song_length == 0 || song.header.song_length >= kOrderCount ||
      song.header.restart >= kOrderCount || song.samples_at % 2 != 0 ||
      song.samples_at <= kPatternsAt) {
    return false;
  }
  // The loops are not looked at, as its players look at none: the
  // converter cuts them as in any module.
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const std::uint8_t* record = front.data() + kRecordsAt + i * kPackedSampleSize;
    song.header.samples[i] = decode_packed_sample(record);
    if (decode_be16(record) > kLongestSampleWords ||
        !is_plausible_sample(song.header.samples[i], LoopRule::none)) {
      return false;
    }
  }
  std::copy_n(front.begin() + kOrdersAt, kOrderCount, song.header.orders.begin());
  for (const std::uint8_t pattern : song.header.orders) {
    if (pattern >= kMostPatterns) {
      return false;
    }
  }
  song.pattern_count = find_highest_stored_pattern(song.header.orders) + 1U;
  song.first_address = be32(front, kAddressesAt);
  song.patterns_at = kPatternsAt;
  return has_sample_data(song.header);
}

// One step of a track at at, which moves past it: a run of empty rows,
// or a cell; none (0 rows) where it is none that the packer writes or runs
// past the patterns.
std::size_t read_step(Bytes patterns, std::size_t& at, CellBytes& cell) {
  if (!has_bytes(patterns, at, 1)) {
    return 0;
  }
  const std::uint8_t first = patterns[at];
  if ((first & kSkipRows) != 0) {
    ++at;
    return first & ~kSkipRows;
  }
  if (!has_bytes(patterns, at, 2)) {
    return 0;
  }
  const std::uint8_t second = patterns[at + 1];
  const auto sample =
      static_cast<std::uint8_t>(((first & kHighSample) != 0 ? 0x10 : 0) | (second >> 4));
  const std::uint8_t stored_note = first & ~kHighSample;
  std::uint16_t period = 0;
  if (stored_note != kNoNote &&
      (stored_note < kFirstNote || !note_to_period(stored_note - kFirstNote + 1U, period))) {
    return 0;
  }
  if (stored_note != kNoNote && (second & 0x0F) == kNoEffect) {
    cell = encode_cell(period, sample, 0, 0);
    at += 2;
    return 1;
  }
  if (!has_bytes(patterns, at, 3)) {
    return 0;
  }
  cell = encode_cell(period, sample, second & 0x0F, patterns[at + 2]);
  at += 3;
  return 1;
}

bool read_patterns(Bytes file, Ac1dSong& song, RebuiltModule& rebuilt) {
  const Bytes patterns = file.first(std::min<std::size_t>(file.size(), song.samples_at));
  rebuilt.patterns.assign(song.pattern_count * kPatternSize, 0);
  for (std::size_t number = 0; number < song.pattern_count; ++number) {
    const std::uint32_t address = be32(file, kAddressesAt + 4 * number);
    const std::uint64_t track_at =
        std::uint64_t{address} - song.first_address + kPatternsAt + kPatternHeaderSize;
    if (address < song.first_address || track_at >= patterns.size()) {
      return false;
    }
    auto at = static_cast<std::size_t>(track_at);
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
      if (!read_track_of_runs(at, pattern_of(rebuilt.patterns, number), channel,
                              [&](std::size_t& step_at, CellBytes& cell) {
                                return read_step(patterns, step_at, cell);
                              })) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// The mark and a header that reads decide: a file whose patterns or
// samples do not read is a damaged song.
extern const SongPacker kAc1dPacker{
    .name = "AC1D Packer",
    .prefixes = {"AC1D"},
    .mark = PackerMark::own,
    .matches = header_reads<Ac1dSong, read_song>,
    .rebuild = rebuild_song<Ac1dSong, read_song, read_patterns>,
};

}  // namespace qvl::packed
