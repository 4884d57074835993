#include "packers/game_music_creator.h"

#include <algorithm>

#include "packers/packed_bytes.h"
#include "protracker/layout.h"

namespace qvl {
namespace {

constexpr std::size_t kSamples = 15;
constexpr std::size_t kRecordSize = 16;
constexpr std::size_t kLengthAt = 243;
constexpr std::size_t kPositionsAt = kLengthAt + 1;
constexpr std::size_t kPositions = 100;
constexpr std::size_t kPatternsAt = kPositionsAt + 2 * kPositions;  // 444

static_assert(kPatternsAt == 444);

// ProTracker's effect for each of its 16.
constexpr std::uint8_t kEffects[16] = {0x0, 0x1, 0x2, 0xC, 0xD, 0xB, 0xE, 0xE,
                                       0xF, 0x9, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF};

struct StoredSong {
  SourceHeader header;
  std::size_t pattern_count = 0;
};

bool read_song(std::span<const std::uint8_t> front, StoredSong& song) {
  if (front.size() < kPatternsAt) {
    return false;
  }
  song = StoredSong{};
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    SampleHeader& sample = song.header.samples[i];
    sample.loop_length = 2;
    if (i >= kSamples) {
      continue;
    }
    const std::uint8_t* record = front.data() + i * kRecordSize;
    sample.length = 2U * decode_be16(record + 4);
    sample.volume = record[7];
    const std::uint32_t loop_length = 2U * decode_be16(record + 12);
    if (sample.volume > kHighestVolume || loop_length > sample.length) {
      return false;
    }
    if (loop_length > 4) {
      sample.loop_start = sample.length - loop_length;
      sample.loop_length = loop_length;
    }
  }
  const std::size_t length = front[kLengthAt];
  if (length == 0 || length > kPositions || total_sample_length(song.header) <= 2) {
    return false;
  }
  std::size_t highest = 0;
  for (std::size_t i = 0; i < kPositions; ++i) {
    const std::uint16_t offset = decode_be16(front.data() + kPositionsAt + 2 * i);
    if (offset % kPatternSize != 0) {
      return false;
    }
    highest = std::max<std::size_t>(highest, offset / kPatternSize);
    if (i < length) {
      song.header.orders[i] = static_cast<std::uint8_t>(offset / kPatternSize);
    }
  }
  song.header.song_length = static_cast<std::uint8_t>(length);
  song.header.restart = 0x7F;
  song.pattern_count = highest + 1;
  return true;
}

// The cell at in, as ProTracker's; false where it holds what no cell of
// 15 samples and its effects can.
bool read_cell(const std::uint8_t* in, std::uint8_t* out) {
  const std::uint8_t effect = in[2] & 0x0F;
  if ((in[0] & 0xF0) != 0 || (effect == 3 && in[3] > kHighestVolume) ||
      ((effect == 6 || effect == 7) && in[3] > 1)) {
    return false;
  }
  std::copy_n(in, kCellSize, out);
  out[2] = static_cast<std::uint8_t>((in[2] & 0xF0) | kEffects[effect]);
  return true;
}

bool read_patterns(std::span<const std::uint8_t> bytes, std::size_t count, std::uint8_t* out) {
  if (!packed::has_bytes(bytes, kPatternsAt, count * kPatternSize)) {
    return false;
  }
  for (std::size_t at = 0; at < count * kPatternSize; at += kCellSize) {
    if (!read_cell(bytes.data() + kPatternsAt + at, out + at)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool is_game_music_creator(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  StoredSong song;
  if (!read_song(front, song) ||
      kPatternsAt + song.pattern_count * kPatternSize >= file_size) {
    return false;
  }
  // The patterns read, as far as front holds them.
  const std::size_t held = std::min(song.pattern_count, (front.size() - kPatternsAt) / kPatternSize);
  std::vector<std::uint8_t> patterns(held * kPatternSize);
  return read_patterns(front, held, patterns.data());
}

bool rebuild_game_music_creator(std::span<const std::uint8_t> file,
                                std::vector<std::uint8_t>& module) {
  StoredSong song;
  if (!read_song(file, song)) {
    return false;
  }
  RebuiltModule rebuilt;
  rebuilt.header = song.header;
  rebuilt.patterns.resize(song.pattern_count * kPatternSize);
  if (!read_patterns(file, song.pattern_count, rebuilt.patterns.data()) ||
      !copy_sample_data(file, kPatternsAt + song.pattern_count * kPatternSize, rebuilt)) {
    return false;
  }
  module = assemble_module(rebuilt);
  return true;
}

}  // namespace qvl
