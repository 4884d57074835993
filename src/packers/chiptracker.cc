#include "packers/chiptracker.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "io/byte_order.h"
#include "packers/packed_bytes.h"
#include "packers/pattern_order.h"
#include "protracker/cell.h"
#include "protracker/layout.h"
#include "protracker/periods.h"

namespace qvl {
namespace {

constexpr std::size_t kTitleField = 22;
constexpr std::size_t kRecordsAt = kTitleField;
constexpr std::size_t kMarkAt = kRecordsAt + kSampleCount * kSampleHeaderSize;  // 952
constexpr std::size_t kLengthAt = kMarkAt + 4;                                    // 956
constexpr std::size_t kPositionsAt = kLengthAt + 2;                               // 958
constexpr std::size_t kTracksAt = kPositionsAt + kOrderCount * kChannelCount * 2 + 2;  // 1984
constexpr std::size_t kTrackSize = kRowCount * kCellSize;
constexpr std::uint8_t kMark[] = {'K', 'R', 'I', 'S'};
constexpr std::uint8_t kEmptyName = 1;
constexpr std::uint8_t kNoNote = 168;
constexpr std::uint8_t kFirstNote = 72;  // note 1 of the table; 2 a step

static_assert(kMarkAt == 952 && kTracksAt == 1984);

struct ChipSong {
  SourceHeader header;
  std::vector<TrackSet> positions;  // track numbers
  std::size_t track_count = 0;      // behind the highest any position names
};

bool read_song(std::span<const std::uint8_t> front, ChipSong& song) {
  if (front.size() < kTracksAt || std::memcmp(front.data() + kMarkAt, kMark, sizeof kMark) != 0) {
    return false;
  }
  song = ChipSong{};
  std::memcpy(song.header.title.data(), front.data(), kTitleSize);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const std::uint8_t* record = front.data() + kRecordsAt + i * kSampleHeaderSize;
    SampleHeader& sample = song.header.samples[i];
    sample = decode_sample_header(record, 1);
    if (sample.name[0] == kEmptyName) {
      sample.name[0] = 0;
    }
    if (sample.loop_start % 2 != 0 || !is_plausible_sample(sample)) {
      return false;
    }
  }
  song.header.song_length = front[kLengthAt];
  song.header.restart = front[kLengthAt + 1];
  if (song.header.song_length == 0 || song.header.song_length > kOrderCount) {
    return false;
  }
  for (std::size_t position = 0; position < kOrderCount; ++position) {
    TrackSet tracks{};
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
      const std::uint16_t offset =
          decode_be16(front.data() + kPositionsAt + (position * kChannelCount + channel) * 2);
      if (offset % kTrackSize != 0) {
        return false;
      }
      tracks[channel] = static_cast<std::uint8_t>(offset / kTrackSize);
      song.track_count = std::max<std::size_t>(song.track_count, tracks[channel] + 1U);
    }
    if (position < song.header.song_length) {
      song.positions.push_back(tracks);
    }
  }
  return true;
}

// The ProTracker cell of a ChipTracker cell, or false for a note that
// none is.
bool decode_cell(const std::uint8_t* cell, CellBytes& decoded) {
  std::uint16_t period = 0;
  if (cell[0] != kNoNote) {
    const int note = (cell[0] - kFirstNote) / 2;
    if (cell[0] < kFirstNote || cell[0] % 2 != 0 || note >= static_cast<int>(kNoteCount)) {
      return false;
    }
    period = PeriodTable[static_cast<std::size_t>(note)];
  }
  if (cell[1] > kSampleCount) {
    return false;
  }
  decoded = encode_cell(period, cell[1], cell[2] & 0x0F, cell[3]);
  return true;
}

}  // namespace

bool is_chiptracker(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  return front.size() >= kTracksAt && std::memcmp(front.data() + kMarkAt, kMark, sizeof kMark) == 0;
}

bool rebuild_chiptracker(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  ChipSong song;
  if (!read_song(file, song) || !packed::has_bytes(file, kTracksAt, song.track_count * kTrackSize)) {
    return false;
  }
  RebuiltModule rebuilt;
  rebuilt.header = song.header;
  const auto cell_at = [&](std::uint8_t track, std::size_t row, std::uint8_t* out) {
    CellBytes cell{};
    if (!decode_cell(file.data() + kTracksAt + track * kTrackSize + row * kCellSize, cell)) {
      return false;
    }
    std::memcpy(out, cell.data(), kCellSize);
    return true;
  };
  if (!rebuild_track_patterns(std::span<const TrackSet>(song.positions), cell_at, rebuilt)) {
    return false;
  }
  if (!copy_sample_data(file, kTracksAt + song.track_count * kTrackSize, rebuilt)) {
    return false;
  }
  module = assemble_module(rebuilt);
  return true;
}

}  // namespace qvl
