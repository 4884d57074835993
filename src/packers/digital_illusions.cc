// Digital Illusions: 8-byte sample records, one
// address a pattern, and cells of 1 to 3 bytes.
//
//   0     the number of sample records (a word, up to 31)
//   2     the offsets of the order list, of the patterns and of the
//         samples' bytes (longwords; the last two within the first 64 KiB)
//   14    the sample records, then each pattern's address (words), 0 to
//         the highest the order list names
//   then  the order list, ended by 0xFF, then the patterns: each 256 cells,
//         row by row, channel 1 first:
//           0xFF                  an empty cell
//           0sssssnn nnnneeee     sample s, note n (1 to 36, 0 for none) and
//                                 effect e, without a parameter
//           1sssssnn nnnneeee p   the same with the parameter p
//         A note off the table makes the whole cell empty, as its player
//         takes it. The last pattern may stop where the samples' bytes
//         begin, behind a position jump or a pattern break: the rows it
//         does not hold never play.
//   then  the samples' bytes.
#include <algorithm>
#include <cstring>

#include "packers/packed_patterns.h"
#include "packers/song_packer.h"

namespace qvl::packed {
namespace {

constexpr std::size_t kRecordsAt = 14;
constexpr std::uint8_t kEmptyCell = 0xFF;
constexpr std::uint8_t kWithParameter = 0x80;
constexpr std::uint8_t kListEnd = 0xFF;
constexpr std::uint32_t kWordReach = 0x10000;
constexpr std::uint8_t kNoRestart = 127;

// Each pattern's address, the first of them at patterns_at or behind.
struct IllusionsSong : PackedSong {
  std::vector<std::uint16_t> pattern_at;
};

bool read_song(Bytes front, std::uint64_t /*file_size*/, IllusionsSong& song) {
  if (!has_bytes(front, 0, kRecordsAt)) {
    return false;
  }
  const std::size_t records = be16(front, 0);
  const std::uint32_t list_at = be32(front, 2);
  song.patterns_at = be32(front, 6);
  song.samples_at = be32(front, 10);
  const std::size_t addresses_at = kRecordsAt + records * kPackedSampleSize;
  if (records > kSampleCount || list_at < addresses_at || song.patterns_at <= list_at ||
      song.patterns_at - list_at > kOrderCount + 1U || song.samples_at <= song.patterns_at ||
      song.samples_at >= kWordReach || !has_bytes(front, 0, song.patterns_at)) {
    return false;
  }
  for (std::size_t i = 0; i < records; ++i) {
    song.header.samples[i] =
        decode_packed_sample(front.data() + kRecordsAt + i * kPackedSampleSize);
    if (!is_plausible_sample(song.header.samples[i], LoopRule::starts_inside)) {
      return false;
    }
  }
  clear_samples_from(song.header, records);
  // The list ends with 0xFF right in front of the patterns.
  const std::size_t length = song.patterns_at - list_at - 1;
  if (length == 0 || front[song.patterns_at - 1] != kListEnd) {
    return false;
  }
  song.header.song_length = static_cast<std::uint8_t>(length);
  song.header.restart = kNoRestart;
  for (std::size_t position = 0; position < length; ++position) {
    if (front[list_at + position] >= kOrderCount) {
      return false;
    }
    song.header.orders[position] = front[list_at + position];
  }
  const std::size_t count = find_highest_stored_pattern(song.header.orders) + 1U;
  if (addresses_at + count * 2 > list_at) {
    return false;
  }
  for (std::size_t pattern = 0; pattern < count; ++pattern) {
    song.pattern_at.push_back(be16(front, addresses_at + pattern * 2));
    if (song.pattern_at.back() < song.patterns_at || song.pattern_at.back() >= song.samples_at) {
      return false;
    }
  }
  return has_sample_data(song.header);
}

// One pattern's cells from at on, inside bytes and in front of the
// samples, which begin at samples_at; a pattern stopped there behind a jump
// or a break is read to that point.
bool read_pattern(Bytes bytes, std::size_t at, std::size_t samples_at,
                  std::span<std::uint8_t> pattern) {
  const std::size_t end = std::min(bytes.size(), samples_at);
  bool breaks = false;
  for (std::size_t cell = 0; cell < kCellsPerPattern; ++cell) {
    if (at >= end) {
      return at == samples_at && breaks;
    }
    const std::uint8_t first = bytes[at++];
    if (first == kEmptyCell) {
      continue;
    }
    const std::size_t more = (first & kWithParameter) != 0 ? 2 : 1;
    if (at + more > end) {
      return false;
    }
    const std::uint8_t second = bytes[at];
    const std::uint8_t parameter = more == 2 ? bytes[at + 1] : 0;
    at += more;
    const auto note = static_cast<std::uint8_t>(((first & 0x03) << 4) | (second >> 4));
    if (note <= kNoteCount) {
      breaks = breaks || ends_pattern(second & 0x0F);
      put_cell(pattern, cell * kCellSize,
               encode_cell(stored_note_period(note),
                           static_cast<std::uint8_t>((first >> 2) & 0x1F), second & 0x0F,
                           parameter));
    }
  }
  return true;
}

bool read_patterns(Bytes bytes, IllusionsSong& song, RebuiltModule& rebuilt) {
  return read_patterns_at(
      std::span<const std::uint16_t>(song.pattern_at),
      [&](std::size_t at, std::span<std::uint8_t> pattern) {
        return read_pattern(bytes, at, static_cast<std::size_t>(song.samples_at), pattern);
      },
      rebuilt.patterns);
}

}  // namespace

// No mark: the patterns, all in the first 64 KiB, must read, and the file
// reach the samples.
extern const SongPacker kDigitalIllusions{
    .name = "Digital Illusions",
    .prefixes = {"DI"},
    .mark = PackerMark::none,
    .matches = reads_to_its_samples<IllusionsSong, read_song, read_patterns>,
    .rebuild = rebuild_song<IllusionsSong, read_song, read_patterns>,
};

}  // namespace qvl::packed
