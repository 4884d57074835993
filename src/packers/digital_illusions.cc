#include "packers/digital_illusions.h"

#include <algorithm>
#include <cstring>

#include "packers/packed_bytes.h"
#include "protracker/cell.h"
#include "protracker/layout.h"
#include "protracker/periods.h"

namespace qvl {
namespace {

constexpr std::size_t kRecordsAt = 14;
constexpr std::uint8_t kEmptyCell = 0xFF;
constexpr std::uint8_t kWithParameter = 0x80;
constexpr std::uint8_t kListEnd = 0xFF;
constexpr std::uint32_t kWordReach = 0x10000;
constexpr std::uint8_t kNoRestart = 127;

struct IllusionsSong {
  SourceHeader header;
  std::vector<std::uint16_t> pattern_at;
  std::size_t patterns_at = 0;
  std::size_t samples_at = 0;
};

bool read_song(std::span<const std::uint8_t> front, IllusionsSong& song) {
  if (!packed::has_bytes(front, 0, kRecordsAt)) {
    return false;
  }
  song = IllusionsSong{};
  const std::size_t records = packed::be16(front, 0);
  const std::uint32_t list_at = packed::be32(front, 2);
  song.patterns_at = packed::be32(front, 6);
  song.samples_at = packed::be32(front, 10);
  const std::size_t addresses_at = kRecordsAt + records * kPackedSampleSize;
  if (records > kSampleCount || list_at < addresses_at || song.patterns_at <= list_at ||
      song.patterns_at - list_at > kOrderCount + 1U || song.samples_at <= song.patterns_at ||
      song.samples_at >= kWordReach || !packed::has_bytes(front, 0, song.patterns_at)) {
    return false;
  }
  for (std::size_t i = 0; i < records; ++i) {
    song.header.samples[i] = decode_packed_sample(front.data() + kRecordsAt + i * kPackedSampleSize);
    if (!is_plausible_sample(song.header.samples[i])) {
      return false;
    }
  }
  for (std::size_t i = records; i < kSampleCount; ++i) {
    song.header.samples[i].loop_length = 2;  // ProTracker's "no loop"
  }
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
    song.pattern_at.push_back(packed::be16(front, addresses_at + pattern * 2));
    if (song.pattern_at.back() < song.patterns_at ||
        song.pattern_at.back() >= song.samples_at) {
      return false;
    }
  }
  return total_sample_length(song.header) > 2;
}

// One pattern's cells from at on, all inside [at, end).
bool read_pattern(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t end,
                  std::uint8_t* pattern) {
  for (std::size_t cell = 0; cell < kCellsPerPattern; ++cell) {
    if (at >= end) {
      return false;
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
    if (note > kNoteCount) {
      return false;
    }
    const CellBytes decoded =
        encode_cell(note == 0 ? 0 : PeriodTable[note - 1U],
                    static_cast<std::uint8_t>((first >> 2) & 0x1F), second & 0x0F, parameter);
    std::memcpy(pattern + cell * kCellSize, decoded.data(), kCellSize);
  }
  return true;
}

bool read_patterns(std::span<const std::uint8_t> bytes, const IllusionsSong& song,
                   std::vector<std::uint8_t>& patterns) {
  patterns.assign(song.pattern_at.size() * kPatternSize, 0);
  const std::size_t end = std::min(bytes.size(), song.samples_at);
  for (std::size_t pattern = 0; pattern < song.pattern_at.size(); ++pattern) {
    if (!read_pattern(bytes, song.pattern_at[pattern], end,
                      patterns.data() + pattern * kPatternSize)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool is_digital_illusions(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  IllusionsSong song;
  std::vector<std::uint8_t> patterns;
  // No mark: the patterns (all in the first 64 KiB) must read, and the
  // file reach the samples.
  return read_song(front, song) && file_size >= song.samples_at &&
         read_patterns(front, song, patterns);
}

bool rebuild_digital_illusions(std::span<const std::uint8_t> file,
                               std::vector<std::uint8_t>& module) {
  IllusionsSong song;
  RebuiltModule rebuilt;
  if (!read_song(file, song) || !read_patterns(file, song, rebuilt.patterns)) {
    return false;
  }
  rebuilt.header = song.header;
  if (!copy_sample_data(file, song.samples_at, rebuilt)) {
    return false;
  }
  module = assemble_module(rebuilt);
  return true;
}

}  // namespace qvl
