#include "packers/kefrens_sound_machine.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "io/byte_order.h"
#include "packers/packed_bytes.h"
#include "packers/pattern_order.h"
#include "protracker/cell.h"
#include "protracker/periods.h"

namespace qvl {
namespace {

constexpr std::size_t kTitleAt = 2;
constexpr std::size_t kTitleLength = 13;
constexpr std::size_t kLetterAt = kTitleAt + kTitleLength;  // 15
constexpr std::size_t kRecordsAt = 32;
constexpr std::size_t kRecordSize = 32;
constexpr std::size_t kSamples = 15;
constexpr std::size_t kPositionsAt = 512;
constexpr std::size_t kTracksAt = 1536;
constexpr std::size_t kPositionsEnd = kTracksAt;
constexpr std::size_t kTrackCellSize = 3;
constexpr std::size_t kTrackSize = kRowCount * kTrackCellSize;  // 192
constexpr std::uint8_t kListEnd = 0xFF;
constexpr std::uint8_t kStoredVolumeSlide = 0x0D;
constexpr std::uint8_t kVolumeSlide = 0x0A;

struct KefrensSong {
  SourceHeader header;
  std::vector<TrackSet> positions;
  std::size_t track_count = 0;
};

bool has_mark(std::span<const std::uint8_t> front) {
  return front.size() > kLetterAt && front[0] == 'M' && front[1] == '.' && front[kLetterAt] == 'a';
}

bool read_song(std::span<const std::uint8_t> front, KefrensSong& song) {
  if (front.size() < kTracksAt || !has_mark(front)) {
    return false;
  }
  song = KefrensSong{};
  std::memcpy(song.header.title.data(), front.data() + kTitleAt, kTitleLength);
  for (std::size_t i = 0; i < kSamples; ++i) {
    const std::uint8_t* record = front.data() + kRecordsAt + i * kRecordSize;
    SampleHeader& sample = song.header.samples[i];
    sample.length = decode_be16(record + 20) & ~1U;
    sample.volume = record[22];
    const std::uint32_t loop_start = decode_be16(record + 24) & ~1U;
    if (loop_start > sample.length) {
      return false;
    }
    if (loop_start != 0 && loop_start < sample.length) {
      sample.loop_start = loop_start;
      sample.loop_length = sample.length - loop_start;
    } else {
      sample.loop_length = 2;
    }
    if (!is_plausible_sample(sample)) {
      return false;
    }
  }
  for (std::size_t i = kSamples; i < kSampleCount; ++i) {
    song.header.samples[i].loop_length = 2;
  }
  for (std::size_t at = kPositionsAt;; at += kChannelCount) {
    if (at + kChannelCount > kPositionsEnd) {
      return false;
    }
    if (front[at] == kListEnd) {
      break;
    }
    if (song.positions.size() == kOrderCount) {
      return false;
    }
    TrackSet tracks{};
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
      tracks[channel] = front[at + channel];
      if (tracks[channel] == kListEnd) {
        return false;
      }
      song.track_count = std::max<std::size_t>(song.track_count, tracks[channel] + 1U);
    }
    song.positions.push_back(tracks);
  }
  song.header.restart = 0x7F;
  return !song.positions.empty();
}

bool is_stored_cell(const std::uint8_t* cell) { return cell[0] <= kNoteCount; }

CellBytes decode_cell(const std::uint8_t* cell) {
  std::uint8_t effect = cell[1] & 0x0F;
  if (effect == kStoredVolumeSlide) {
    effect = kVolumeSlide;
  }
  return encode_cell(cell[0] == 0 ? 0 : note_period(cell[0]), cell[1] >> 4, effect, cell[2]);
}

}  // namespace

// The header decides, its letters being too few to, with the cells that
// the file holds; a file cut behind the header is a damaged song.
bool is_kefrens_sound_machine(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  KefrensSong song;
  if (!read_song(front, song)) {
    return false;
  }
  const std::size_t in_front = std::min(kTracksAt + song.track_count * kTrackSize, front.size());
  for (std::size_t at = kTracksAt; at + kTrackCellSize <= in_front; at += kTrackCellSize) {
    if (!is_stored_cell(front.data() + at)) {
      return false;
    }
  }
  return true;
}

bool rebuild_kefrens_sound_machine(std::span<const std::uint8_t> file,
                                   std::vector<std::uint8_t>& bytes) {
  KefrensSong song;
  if (!read_song(file, song) || !packed::has_bytes(file, kTracksAt, song.track_count * kTrackSize)) {
    return false;
  }
  RebuiltSong module;
  module.header = song.header;
  const auto cell_at = [&](std::uint8_t track, std::size_t row, std::uint8_t* cell) {
    const std::uint8_t* stored = file.data() + kTracksAt + track * kTrackSize + row * kTrackCellSize;
    const CellBytes decoded = decode_cell(stored);
    std::memcpy(cell, decoded.data(), kCellSize);
    return is_stored_cell(stored);
  };
  if (!rebuild_track_patterns(std::span<const TrackSet>(song.positions), cell_at, module)) {
    return false;
  }
  if (!copy_sample_data(file, kTracksAt + song.track_count * kTrackSize, module)) {
    return false;
  }
  bytes = assemble_module(module);
  return true;
}

}  // namespace qvl
