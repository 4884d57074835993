#include "packers/eureka_packer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "io/byte_order.h"
#include "packers/module_front.h"
#include "packers/packed_bytes.h"
#include "protracker/cell.h"
#include "protracker/layout.h"

namespace qvl {
namespace {

constexpr std::size_t kTrackTableAt = kSourceHeaderSize;
constexpr std::size_t kTrackAddressSize = 2;
constexpr std::uint8_t kLongestSong = 127;
constexpr std::uint8_t kCodeBits = 0xC0;
constexpr std::uint8_t kWholeCell = 0x00;
constexpr std::uint8_t kEffectOnly = 0x40;
constexpr std::uint8_t kNoteOnly = 0x80;
constexpr std::uint8_t kEmptyRows = 0xC0;
constexpr std::uint8_t kHighestFirstByte = 0x13;  // sample up to 31, period up to 1023

struct EurekaSong {
  SourceHeader header;
  std::size_t pattern_count = 0;
  std::uint64_t samples_at = 0;
  std::size_t tracks_at = 0;  // where the track table ends
};

bool read_song(std::span<const std::uint8_t> front, EurekaSong& song) {
  if (front.size() < kSourceHeaderSize) {
    return false;
  }
  song = EurekaSong{};
  decode_module_front(front, song.header);
  song.samples_at = packed::be32(front, kSignatureOffset);
  if (!is_plausible_order_table(song.header, kLongestSong, kOrderCount) ||
      !has_sample_data(song.header)) {
    return false;
  }
  for (const SampleHeader& sample : song.header.samples) {
    if (!is_plausible_module_sample(sample)) {
      return false;
    }
  }
  song.pattern_count = find_highest_stored_pattern(song.header.orders) + 1U;
  song.tracks_at = kTrackTableAt + song.pattern_count * kChannelCount * kTrackAddressSize;
  return song.samples_at >= song.tracks_at && packed::has_bytes(front, kTrackTableAt, song.tracks_at -
                                                                             kTrackTableAt);
}

// The track at offset, decoded into the 64 cells of one channel of
// pattern in patterns. False when it runs outside [tracks_at, samples_at)
// or holds a code no track has.
bool decode_track(std::span<const std::uint8_t> file, const EurekaSong& song, std::size_t offset,
                  std::uint8_t* pattern, std::size_t channel) {
  const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(song.samples_at,
                                                                            file.size()));
  std::size_t at = offset;
  auto next = [&](std::uint8_t& byte) {
    if (at >= end) {
      return false;
    }
    byte = file[at++];
    return true;
  };
  if (offset < song.tracks_at) {
    return false;
  }
  for (std::size_t row = 0; row < kRowCount;) {
    std::uint8_t code = 0;
    if (!next(code)) {
      return false;
    }
    std::array<std::uint8_t, kCellSize> cell{};
    switch (code & kCodeBits) {
      case kWholeCell:
        cell[0] = code;
        if (code > kHighestFirstByte || !next(cell[1]) || !next(cell[2]) || !next(cell[3])) {
          return false;
        }
        break;
      case kEffectOnly:
        cell[2] = code & 0x0F;
        if (!next(cell[3])) {
          return false;
        }
        break;
      case kNoteOnly:
        cell[2] = static_cast<std::uint8_t>((code & 0x0F) << 4);
        if (!next(cell[0]) || !next(cell[1]) || cell[0] > kHighestFirstByte) {
          return false;
        }
        break;
      case kEmptyRows:
      default: {
        const std::size_t empty = (code & ~kCodeBits) + 1U;
        if (row + empty > kRowCount) {
          return false;
        }
        row += empty;  // the cells are zero already
        continue;
      }
    }
    std::memcpy(pattern + (row * kChannelCount + channel) * kCellSize, cell.data(), kCellSize);
    ++row;
  }
  return true;
}

bool rebuild_patterns(std::span<const std::uint8_t> file, const EurekaSong& song,
                      std::vector<std::uint8_t>& patterns) {
  patterns.assign(song.pattern_count * kPatternSize, 0);
  for (std::size_t pattern = 0; pattern < song.pattern_count; ++pattern) {
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
      const std::size_t offset = decode_be16(
          file.data() + kTrackTableAt + (pattern * kChannelCount + channel) * kTrackAddressSize);
      if (!decode_track(file, song, offset, patterns.data() + pattern * kPatternSize, channel)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool is_eureka_packer(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  EurekaSong song;
  if (!read_song(front, song) || file_size < song.samples_at) {
    return false;
  }
  // Tracks are addressed by words, so they all lie in the first 64 KiB;
  // a file cut in its samples is a damaged one.
  std::vector<std::uint8_t> patterns;
  return rebuild_patterns(front, song, patterns);
}

bool rebuild_eureka_packer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  EurekaSong song;
  RebuiltModule rebuilt;
  if (!read_song(file, song) || !rebuild_patterns(file, song, rebuilt.patterns)) {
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
