#include "packers/fuchs_tracker.h"

#include <algorithm>
#include <cstring>

#include "packers/packed_bytes.h"
#include "protracker/layout.h"

namespace qvl {
namespace {

constexpr std::size_t kSamples = 16;
constexpr std::size_t kFuchsTitleSize = 10;
constexpr std::size_t kLengthsAt = 14;
constexpr std::size_t kVolumesAt = kLengthsAt + 2 * kSamples;      // 46
constexpr std::size_t kLoopStartsAt = kVolumesAt + 2 * kSamples;   // 78
constexpr std::size_t kSongLengthAt = kLoopStartsAt + 2 * kSamples;  // 110
constexpr std::size_t kPositionsAt = kSongLengthAt + 2;
constexpr std::size_t kPositions = 40;
constexpr std::size_t kSongMarkAt = kPositionsAt + 2 * kPositions;  // 192
constexpr std::size_t kPatternsAt = kSongMarkAt + 8;                // 200
constexpr std::size_t kMarkSize = 4;
constexpr std::uint8_t kSongMark[] = {'S', 'O', 'N', 'G'};
constexpr std::uint8_t kInstMark[] = {'I', 'N', 'S', 'T'};
constexpr std::uint8_t kSetVolume = 0xC;

static_assert(kSongMarkAt == 192);

struct StoredSong {
  SourceHeader header;
  std::uint32_t pattern_bytes = 0;
};

bool read_song(std::span<const std::uint8_t> front, StoredSong& song) {
  if (front.size() < kPatternsAt ||
      std::memcmp(front.data() + kSongMarkAt, kSongMark, kMarkSize) != 0) {
    return false;
  }
  song = StoredSong{};
  std::memcpy(song.header.title.data(), front.data(), kFuchsTitleSize);
  const std::uint32_t all_samples = decode_be32(front.data() + 10);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    SampleHeader& sample = song.header.samples[i];
    sample.loop_length = 2;
    if (i >= kSamples) {
      continue;
    }
    const std::uint16_t volume = decode_be16(front.data() + kVolumesAt + 2 * i);
    sample.length = decode_be16(front.data() + kLengthsAt + 2 * i);
    const std::uint16_t loop_start = decode_be16(front.data() + kLoopStartsAt + 2 * i);
    if (volume > kHighestVolume || loop_start > sample.length || sample.length % 2 != 0 ||
        loop_start % 2 != 0) {
      return false;
    }
    sample.volume = static_cast<std::uint8_t>(volume);
    if (loop_start != 0 && loop_start < sample.length) {
      sample.loop_start = loop_start;
      sample.loop_length = sample.length - loop_start;
    }
  }
  const std::uint64_t total = total_sample_length(song.header);
  const std::uint16_t length = decode_be16(front.data() + kSongLengthAt);
  song.pattern_bytes = decode_be32(front.data() + kSongMarkAt + kMarkSize);
  const std::size_t patterns = song.pattern_bytes / kPatternSize;
  if (total <= 2 || total > all_samples || length == 0 || length > kPositions ||
      song.pattern_bytes == 0 || song.pattern_bytes % kPatternSize != 0 ||
      patterns > kOrderCount) {
    return false;
  }
  song.header.song_length = static_cast<std::uint8_t>(length);
  song.header.restart = 0x7F;
  for (std::size_t i = 0; i < kPositions; ++i) {
    const std::uint16_t pattern = decode_be16(front.data() + kPositionsAt + 2 * i);
    if (pattern >= patterns) {
      return false;
    }
    song.header.orders[i] = static_cast<std::uint8_t>(pattern);
  }
  return true;
}

}  // namespace

bool is_fuchs_tracker(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  StoredSong song;
  return read_song(front, song) && kPatternsAt + std::uint64_t{song.pattern_bytes} < file_size;
}

bool rebuild_fuchs_tracker(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  StoredSong song;
  if (!read_song(file, song)) {
    return false;
  }
  const std::size_t samples_at = kPatternsAt + song.pattern_bytes + kMarkSize;
  if (!packed::has_bytes(file, kPatternsAt, song.pattern_bytes + kMarkSize) ||
      std::memcmp(file.data() + samples_at - kMarkSize, kInstMark, kMarkSize) != 0) {
    return false;
  }
  RebuiltModule rebuilt;
  rebuilt.header = song.header;
  const auto from = file.begin() + kPatternsAt;
  rebuilt.patterns.assign(from, from + song.pattern_bytes);
  for (std::size_t cell = 0; cell < rebuilt.patterns.size(); cell += kCellSize) {
    std::uint8_t* bytes = rebuilt.patterns.data() + cell;
    if ((bytes[2] & 0x0F) == kSetVolume) {
      if ((bytes[3] >> 4) > 9 || (bytes[3] & 0x0F) > 9) {
        return false;  // not decimal digits
      }
      bytes[3] = static_cast<std::uint8_t>(10 * (bytes[3] >> 4) + (bytes[3] & 0x0F));
    }
  }
  if (!copy_sample_data(file, samples_at, rebuilt)) {
    return false;
  }
  module = assemble_module(rebuilt);
  return true;
}

}  // namespace qvl
