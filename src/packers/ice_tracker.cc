#include "packers/ice_tracker.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "packers/module_front.h"
#include "packers/packed_bytes.h"
#include "packers/pattern_order.h"
#include "protracker/layout.h"

namespace qvl {
namespace {

constexpr std::size_t kTrackCountAt = kRestartOffset;  // 951
constexpr std::size_t kPositionsAt = kOrderTableOffset;
constexpr std::size_t kMarkAt = kPositionsAt + kOrderCount * kChannelCount;  // 1464
constexpr std::size_t kTracksAt = kMarkAt + kSignatureSize;                   // 1468
constexpr std::size_t kTrackSize = kRowCount * kCellSize;                     // 256
constexpr std::uint8_t kNoRestart = 127;

static_assert(kMarkAt == 1464);

constexpr std::array<std::uint8_t, kSignatureSize> kSoundtrackerMark{'M', 'T', 'N', 0};
constexpr std::array<std::uint8_t, kSignatureSize> kIceMark{'I', 'T', '1', '0'};

constexpr std::uint8_t kFirstMissingEffect = 0x5;
constexpr std::uint8_t kLastMissingEffect = 0x9;
constexpr std::uint8_t kExtended = 0xE;
constexpr std::uint8_t kSpeed = 0xF;
constexpr std::uint8_t kNibble = 0x10;

// A cell as these trackers play it, in ProTracker's terms: they have no
// effects 5 to 9 and no extended effects but the filter (E0x), and their
// Fxy always sets a speed, of x where x is given (and where y is too, x
// and y by turns, which ProTracker cannot say: x is kept).
void play_as_the_tracker_does(std::uint8_t* cell) {
  const std::uint8_t effect = cell[2] & 0x0F;
  const std::uint8_t parameter = cell[3];
  if ((effect >= kFirstMissingEffect && effect <= kLastMissingEffect) ||
      (effect == kExtended && parameter >= kNibble)) {
    cell[2] &= 0xF0;
    cell[3] = 0;
  } else if (effect == kSpeed && parameter >= kNibble) {
    cell[3] = parameter >> 4;
  }
}

struct TrackSong {
  SourceHeader header;
  std::vector<TrackSet> positions;
  std::size_t track_count = 0;
};

bool has_mark(std::span<const std::uint8_t> front,
              const std::array<std::uint8_t, kSignatureSize>& mark) {
  return front.size() >= kTracksAt &&
         std::equal(mark.begin(), mark.end(), front.begin() + kMarkAt);
}

bool read_song(std::span<const std::uint8_t> front, TrackSong& song) {
  if (front.size() < kTracksAt) {
    return false;
  }
  song = TrackSong{};
  decode_module_front(front, song.header);
  song.track_count = front[kTrackCountAt];
  song.header.restart = kNoRestart;
  song.header.orders = {};
  if (song.header.song_length == 0 || song.header.song_length > kOrderCount ||
      song.track_count == 0 || !has_sample_data(song.header)) {
    return false;
  }
  for (const SampleHeader& sample : song.header.samples) {
    if (!is_plausible_module_sample(sample)) {
      return false;
    }
  }
  for (std::size_t position = 0; position < song.header.song_length; ++position) {
    TrackSet tracks{};
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
      tracks[channel] = front[kPositionsAt + position * kChannelCount + channel];
      if (tracks[channel] >= song.track_count) {
        return false;
      }
    }
    song.positions.push_back(tracks);
  }
  return true;
}

// The mark decides: a header that holds what none can is damage.
bool matches(std::span<const std::uint8_t> front,
             const std::array<std::uint8_t, kSignatureSize>& mark) {
  return has_mark(front, mark);
}

}  // namespace

bool is_soundtracker_26(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  return matches(front, kSoundtrackerMark);
}

bool is_ice_tracker(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  return matches(front, kIceMark);
}

bool rebuild_track_tracker(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  TrackSong song;
  if (!read_song(file, song) || !packed::has_bytes(file, kTracksAt, song.track_count * kTrackSize)) {
    return false;
  }
  RebuiltModule rebuilt;
  rebuilt.header = song.header;
  const auto cell_at = [&](std::uint8_t track, std::size_t row, std::uint8_t* out) {
    std::memcpy(out, file.data() + kTracksAt + track * kTrackSize + row * kCellSize, kCellSize);
    play_as_the_tracker_does(out);
    return true;
  };
  rebuild_track_patterns(std::span<const TrackSet>(song.positions), cell_at, rebuilt);
  if (!copy_sample_data(file, kTracksAt + song.track_count * kTrackSize, rebuilt)) {
    return false;
  }
  module = assemble_module(rebuilt);
  return true;
}

}  // namespace qvl
