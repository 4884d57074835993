#include "packers/heatseeker.h"

#include <algorithm>
#include <cstring>

#include "io/byte_order.h"
#include "packers/packed_bytes.h"
#include "packers/pattern_order.h"
#include "protracker/layout.h"

namespace qvl {
namespace {

constexpr std::size_t kLengthAt = kSampleCount * kPackedSampleSize;  // 248
constexpr std::size_t kOrdersAt = kLengthAt + 2;
constexpr std::size_t kTracksAt = kOrdersAt + kOrderCount;  // 378
constexpr std::size_t kItemSize = 4;
constexpr std::uint8_t kEmptyRows = 0x80;
constexpr std::uint8_t kSameTrack = 0xC0;
constexpr std::uint8_t kRestartByte = 127;
constexpr std::uint8_t kLongestSong = 127;
constexpr std::uint8_t kHighestFirstByte = 0x13;  // sample up to 31, period up to 1023

bool read_header(std::span<const std::uint8_t> front, SourceHeader& header) {
  if (front.size() < kTracksAt || front[kLengthAt + 1] != kRestartByte) {
    return false;
  }
  header = SourceHeader{};
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    header.samples[i] = decode_packed_sample(front.data() + i * kPackedSampleSize);
    if (!is_plausible_sample(header.samples[i])) {
      return false;
    }
  }
  header.song_length = front[kLengthAt];
  header.restart = kRestartByte;
  std::copy_n(front.begin() + kOrdersAt, kOrderCount, header.orders.begin());
  return header.song_length != 0 && header.song_length <= kLongestSong &&
         *std::max_element(header.orders.begin(), header.orders.end()) < kOrderCount &&
         total_sample_length(header) > 2;
}

// Reads the whole track at at into channel of pattern (rows of empty
// cells are left as they are); at is left behind it. A reference is
// refused where allow_reference is false.
bool read_track(std::span<const std::uint8_t> bytes, std::size_t& at,
                const std::vector<std::size_t>& track_at, bool allow_reference,
                std::uint8_t* pattern, std::size_t channel, bool& squeezed) {
  for (std::size_t row = 0; row < kRowCount;) {
    if (!packed::has_bytes(bytes, at, kItemSize)) {
      return false;
    }
    const std::uint8_t* item = bytes.data() + at;
    at += kItemSize;
    const std::uint16_t word = decode_be16(item + 2);
    if (item[0] == kEmptyRows && item[1] == 0) {
      if (row + word + 1U > kRowCount) {
        return false;
      }
      row += word + 1U;
      squeezed = true;
    } else if (item[0] == kSameTrack && item[1] == 0) {
      std::size_t from = word % 4 == 0 && word / 4U < track_at.size() ? track_at[word / 4U] : 0;
      squeezed = true;
      return allow_reference && row == 0 && from != 0 &&
             read_track(bytes, from, track_at, false, pattern, channel, squeezed);
    } else {
      if (item[0] > kHighestFirstByte) {
        return false;
      }
      std::memcpy(pattern + (row * kChannelCount + channel) * kCellSize, item, kCellSize);
      ++row;
    }
  }
  return true;
}

// The patterns behind the header, and where the samples start. Tracks
// that are all stored whole, row by row, would be Module Protector's
// plain patterns: Heatseeker squeezes every song it packs.
bool read_patterns(std::span<const std::uint8_t> bytes, const SourceHeader& header,
                   std::vector<std::uint8_t>& patterns, std::size_t& samples_at) {
  bool squeezed = false;
  const std::size_t count = find_highest_stored_pattern(header.orders) + 1U;
  patterns.assign(count * kPatternSize, 0);
  std::vector<std::size_t> track_at;
  std::size_t at = kTracksAt;
  for (std::size_t pattern = 0; pattern < count; ++pattern) {
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
      track_at.push_back(at);
      if (!read_track(bytes, at, track_at, true, patterns.data() + pattern * kPatternSize,
                      channel, squeezed)) {
        return false;
      }
    }
  }
  samples_at = at;
  return squeezed;
}

}  // namespace

bool is_heatseeker(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  SourceHeader header;
  std::vector<std::uint8_t> patterns;
  std::size_t samples_at = 0;
  // No mark: the tracks must read to their ends (a song's run to less than
  // 128 KiB); a file cut behind them is a damaged one.
  return read_header(front, header) && read_patterns(front, header, patterns, samples_at) &&
         file_size >= samples_at;
}

bool rebuild_heatseeker(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  RebuiltModule rebuilt;
  std::size_t samples_at = 0;
  if (!read_header(file, rebuilt.header) ||
      !read_patterns(file, rebuilt.header, rebuilt.patterns, samples_at) ||
      !copy_sample_data(file, samples_at, rebuilt)) {
    return false;
  }
  module = assemble_module(rebuilt);
  return true;
}

}  // namespace qvl
