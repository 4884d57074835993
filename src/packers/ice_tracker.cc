// Soundtracker 2.6 (mark "MTN\0") and Ice Tracker (mark "IT10"): 31-sample
// trackers that store tracks of one channel each, every order position
// naming the four it plays.
//
//   0     the title, 31 sample records of 30 bytes, as a module has them
//   950   the song length
//   951   the number of tracks
//   952   128 positions of 4 track numbers, channel 1 first
//   1464  the mark
//   1468  the tracks: 64 ProTracker cells each
//   then  the samples' bytes.
//
// Their cells are ProTracker's, but they play fewer effects: the rebuilt
// module drops effects 5 to 9 and the extended effects other than the
// filter, which they ignore. Fxy is always a speed, never a tempo: of x
// where x is given, or y; and where both are given, and differ, the speeds
// x and y by turns, row by row, x first, until the next F, across patterns
// as the song plays on. ProTracker keeps a speed until the next F, so the
// rebuilt module sets the speed of every row of such turns with an F of
// its own: in the last channel with an F on that row, or else the first
// whose effect is free (a row of four effects keeps the speed of the row
// before). A position that plays the same tracks as another at another
// turn of the speeds is a pattern of its own.
#include <algorithm>
#include <array>
#include <cstring>

#include "packers/packed_patterns.h"
#include "packers/song_packer.h"

namespace qvl::packed {
namespace {

constexpr std::size_t kTrackCountAt = kRestartOffset;  // 951
constexpr std::size_t kPositionsAt = kOrderTableOffset;
constexpr std::size_t kMarkAt = kPositionsAt + kOrderCount * kChannelCount;  // 1464
constexpr std::size_t kTracksAt = kMarkAt + kSignatureSize;                  // 1468
constexpr std::size_t kTrackSize = kRowCount * kCellSize;                    // 256
constexpr std::uint8_t kNoRestart = 127;

static_assert(kMarkAt == 1464);

constexpr char kSoundtrackerMark[kSignatureSize + 1] = "MTN";  // and a zero byte
constexpr char kIceMark[kSignatureSize + 1] = "IT10";

constexpr std::uint8_t kFirstMissingEffect = 0x5;
constexpr std::uint8_t kLastMissingEffect = 0x9;
constexpr std::uint8_t kExtended = 0xE;
constexpr std::uint8_t kSpeed = 0xF;
constexpr std::uint8_t kNibble = 0x10;

// A cell as these trackers play it, in ProTracker's terms: they have no
// effects 5 to 9 and no extended effects but the filter (E0x), and their
// Fxy always sets a speed, of x where x is given (the first of the turns
// where y is too).
void play_as_the_tracker_does(CellBytes& cell) {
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

// The mark decides: a header that holds what none can is damage.
template <const char* mark>
bool is_track_tracker(Bytes front, std::uint64_t /*file_size*/) {
  return has_mark(front, kMarkAt, {mark, kSignatureSize});
}

bool read_song(Bytes front, std::uint64_t /*file_size*/, TrackedSong& song) {
  if (front.size() < kTracksAt) {
    return false;
  }
  decode_module_front(front, song.header);
  song.pattern_count = front[kTrackCountAt];
  song.header.restart = kNoRestart;
  song.header.orders = {};
  if (song.header.song_length == 0 || song.header.song_length > kOrderCount ||
      song.pattern_count == 0 || !has_sample_data(song.header)) {
    return false;
  }
  for (const SampleHeader& sample : song.header.samples) {
    if (!is_plausible_sample(sample, LoopRule::inside)) {
      return false;
    }
  }
  for (std::size_t position = 0; position < song.header.song_length; ++position) {
    TrackSet tracks{};
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
      tracks[channel] = front[kPositionsAt + position * kChannelCount + channel];
      if (tracks[channel] >= song.pattern_count) {
        return false;
      }
    }
    song.positions.push_back(tracks);
  }
  song.patterns_at = kTracksAt;
  song.samples_at = kTracksAt + song.pattern_count * kTrackSize;
  return true;
}

// The speeds that an Fxy of two digits gives by turns, the one of the next
// row first; none while the first is 0.
struct Turns {
  std::array<std::uint8_t, 2> speeds{};
  std::size_t next = 0;
};

// A position as the rebuilt module plays it: its tracks, and the speed each
// row must set where turns of speeds run (0 where none do).
struct TurningPosition {
  TrackSet tracks{};
  std::array<std::uint8_t, kRowCount> speeds{};
  bool operator==(const TurningPosition&) const = default;
};

// Where the song plays on from a position: the next position and its row.
struct PlaysOn {
  std::size_t position;
  std::size_t row;
};

// The stored cell of a track's row.
const std::uint8_t* stored_cell(Bytes file, std::uint8_t track, std::size_t row) {
  return file.data() + kTracksAt + track * kTrackSize + row * kCellSize;
}

// Plays a position from row on as the tracker does, the turns running on
// from those before: the speeds its rows set, and where the song goes on,
// behind the row of a position jump or a pattern break, or the last row.
PlaysOn play_position(Bytes file, std::size_t position, std::size_t row, Turns& turns,
                      TurningPosition& played) {
  for (; row < kRowCount; ++row) {
    PlaysOn on{position + 1, kRowCount};
    for (const std::uint8_t track : played.tracks) {
      const std::uint8_t* cell = stored_cell(file, track, row);
      const std::uint8_t effect = cell[2] & 0x0F;
      const std::uint8_t high = cell[3] >> 4;
      const std::uint8_t low = cell[3] & 0x0F;
      if (effect == kSpeed) {
        turns = high != 0 && low != 0 && high != low ? Turns{{high, low}} : Turns{};
      } else if (effect == kPositionJump) {
        on = {cell[3], on.row == kRowCount ? 0 : on.row};
      } else if (effect == kPatternBreak) {
        on.row = high * 10U + low;
      }
    }
    if (turns.speeds[0] != 0) {
      played.speeds[row] = turns.speeds[turns.next];
      turns.next ^= 1;
    }
    if (on.row != kRowCount || on.position != position + 1) {
      return {on.position, on.row < kRowCount ? on.row : 0};
    }
  }
  return {position + 1, 0};
}

// Writes a row's speed into a rebuilt pattern: into its last F, or the
// first cell whose effect is free.
void set_speed(std::span<std::uint8_t> pattern, std::size_t row, std::uint8_t speed) {
  std::uint8_t* free = nullptr;
  std::uint8_t* last_speed = nullptr;
  for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
    std::uint8_t* cell = pattern.data() + cell_offset(0, row, channel);
    if ((cell[2] & 0x0F) == kSpeed) {
      last_speed = cell;
    } else if (free == nullptr && (cell[2] & 0x0F) == 0 && cell[3] == 0) {
      free = cell;
    }
  }
  std::uint8_t* into = last_speed != nullptr ? last_speed : free;
  if (into != nullptr) {
    into[2] = static_cast<std::uint8_t>((into[2] & 0xF0) | kSpeed);
    into[3] = speed;
  }
}

bool read_patterns(Bytes file, TrackedSong& song, RebuiltModule& rebuilt) {
  if (!has_bytes(file, kTracksAt, song.pattern_count * kTrackSize)) {
    return false;
  }
  // The song as it plays from its first position on, each position met
  // once; the positions it never reaches played on their own.
  const std::size_t length = song.positions.size();
  std::vector<TurningPosition> played(length);
  std::vector<bool> reached(length);
  for (std::size_t position = 0; position < length; ++position) {
    played[position].tracks = song.positions[position];
  }
  Turns turns;
  for (PlaysOn at{0, 0}; at.position < length && !reached[at.position];) {
    reached[at.position] = true;
    at = play_position(file, at.position, at.row, turns, played[at.position]);
  }
  for (std::size_t position = 0; position < length; ++position) {
    if (!reached[position]) {
      Turns none;
      play_position(file, position, 0, none, played[position]);
    }
  }
  const std::vector<TurningPosition> patterns =
      number_patterns(std::span<const TurningPosition>(played), rebuilt.header);
  rebuilt.patterns.assign(patterns.size() * kPatternSize, 0);
  for (std::size_t pattern = 0; pattern < patterns.size(); ++pattern) {
    const std::span<std::uint8_t> into = pattern_of(rebuilt.patterns, pattern);
    for (std::size_t row = 0; row < kRowCount; ++row) {
      for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
        CellBytes cell = plain_cell_at(stored_cell(file, patterns[pattern].tracks[channel], row));
        play_as_the_tracker_does(cell);
        put_cell(into, cell_offset(0, row, channel), cell);
      }
      if (patterns[pattern].speeds[row] != 0) {
        set_speed(into, row, patterns[pattern].speeds[row]);
      }
    }
  }
  return true;
}

}  // namespace

extern const SongPacker kSoundtracker26{
    .name = "Soundtracker 2.6",
    .prefixes = {"MTN"},
    .mark = PackerMark::own,
    .matches = is_track_tracker<kSoundtrackerMark>,
    .rebuild = rebuild_song<TrackedSong, read_song, read_patterns>,
};

extern const SongPacker kIceTracker{
    .name = "Ice Tracker",
    .prefixes = {"ICE"},
    .mark = PackerMark::own,
    .matches = is_track_tracker<kIceMark>,
    .rebuild = rebuild_song<TrackedSong, read_song, read_patterns>,
};

}  // namespace qvl::packed
