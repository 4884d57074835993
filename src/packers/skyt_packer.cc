#include "packers/skyt_packer.h"

#include <algorithm>
#include <cstring>

#include "io/byte_order.h"
#include "packers/packed_bytes.h"
#include "packers/pattern_order.h"
#include "protracker/cell.h"
#include "protracker/layout.h"
#include "protracker/periods.h"

namespace qvl {
namespace {

constexpr std::size_t kMarkAt = kSampleCount * kPackedSampleSize + 8;  // 256
constexpr std::size_t kLengthAt = kMarkAt + 4;                         // 260
constexpr std::size_t kPositionsAt = kLengthAt + 1;
constexpr std::size_t kTrackSize = kRowCount * kCellSize;
constexpr std::uint8_t kMark[] = {'S', 'K', 'Y', 'T'};
constexpr std::uint8_t kNoRestart = 127;
// The rebuilt module numbers tracks in a byte; no song is known to need
// more.
constexpr std::uint16_t kHighestTrack = 255;

struct SkytSong {
  SourceHeader header;
  std::vector<TrackSet> positions;  // 0: the silent track
  std::size_t tracks_at = 0;
  std::size_t highest_track = 0;
};

bool has_mark(std::span<const std::uint8_t> front) {
  return front.size() >= kPositionsAt && std::memcmp(front.data() + kMarkAt, kMark, 4) == 0;
}

bool read_song(std::span<const std::uint8_t> front, SkytSong& song) {
  if (!has_mark(front)) {
    return false;
  }
  song = SkytSong{};
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    song.header.samples[i] = decode_packed_sample(front.data() + i * kPackedSampleSize);
    if (!is_plausible_sample(song.header.samples[i])) {
      return false;
    }
  }
  const std::size_t length = front[kLengthAt] + 1U;
  song.header.restart = kNoRestart;
  song.tracks_at = kPositionsAt + length * kChannelCount * 2 + 1;
  if (length > kOrderCount || !packed::has_bytes(front, kPositionsAt, song.tracks_at - kPositionsAt) ||
      total_sample_length(song.header) <= 2) {
    return false;
  }
  for (std::size_t position = 0; position < length; ++position) {
    TrackSet tracks{};
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
      const std::uint16_t track =
          decode_be16(front.data() + kPositionsAt + (position * kChannelCount + channel) * 2);
      if (track > kHighestTrack) {
        return false;
      }
      tracks[channel] = static_cast<std::uint8_t>(track);
      song.highest_track = std::max<std::size_t>(song.highest_track, track);
    }
    song.positions.push_back(tracks);
  }
  return true;
}

bool decode_cell(const std::uint8_t* cell, std::uint8_t* out) {
  if (cell[0] > kNoteCount || cell[1] > kSampleCount || cell[2] > kHighestEffect) {
    return false;
  }
  const CellBytes decoded =
      encode_cell(cell[0] == 0 ? 0 : PeriodTable[cell[0] - 1U], cell[1], cell[2], cell[3]);
  std::memcpy(out, decoded.data(), kCellSize);
  return true;
}

}  // namespace

bool is_skyt_packer(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  return has_mark(front);
}

bool rebuild_skyt_packer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  SkytSong song;
  if (!read_song(file, song) || !packed::has_bytes(file, song.tracks_at, song.highest_track * kTrackSize)) {
    return false;
  }
  RebuiltModule rebuilt;
  rebuilt.header = song.header;
  const auto cell_at = [&](std::uint8_t track, std::size_t row, std::uint8_t* out) {
    return track == 0 ||
           decode_cell(file.data() + song.tracks_at + (track - 1U) * kTrackSize + row * kCellSize,
                       out);
  };
  if (!rebuild_track_patterns(std::span<const TrackSet>(song.positions), cell_at, rebuilt) ||
      !copy_sample_data(file, song.tracks_at + song.highest_track * kTrackSize, rebuilt)) {
    return false;
  }
  module = assemble_module(rebuilt);
  return true;
}

}  // namespace qvl
