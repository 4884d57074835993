// ChipTracker (mark "KRIS"): a 31-sample tracker that stores tracks of one
// channel each, every order position naming its four by their offsets.
//
//   0     the title (22 bytes)
//   22    31 sample records of 30 bytes, as a module's but for the loop
//         start, which counts bytes, and the finetune, the byte's low
//         nibble (real songs hold -1 as 0xFF); a name that starts with 1 is
//         empty
//   952   "KRIS"
//   956   the song length, then the restart byte
//   958   128 positions of 4 track offsets (words, 256 bytes a track,
//         counted from the first track), channel 1 first
//   1982  2 bytes
//   1984  the tracks: 64 cells of 4 bytes: a note byte (72 + 2 n for note n
//         of the note table, 168 or 0 for none), the sample, the effect in
//         the low nibble, its parameter
//   then  the samples' bytes, behind the last track that a position names.
//         A file may end inside its last sample where that is one of the
//         tiny waves chip tunes play: its players read it, the missing
//         bytes silent.
#include <algorithm>
#include <cstring>

#include "packers/packed_patterns.h"
#include "packers/song_packer.h"

namespace qvl::packed {
namespace {

constexpr std::size_t kTitleField = 22;
constexpr std::size_t kRecordsAt = kTitleField;
constexpr std::size_t kMarkAt = kRecordsAt + kSampleCount * kSampleHeaderSize;         // 952
constexpr std::size_t kLengthAt = kMarkAt + 4;                                         // 956
constexpr std::size_t kPositionsAt = kLengthAt + 2;                                    // 958
constexpr std::size_t kTracksAt = kPositionsAt + kOrderCount * kChannelCount * 2 + 2;  // 1984
constexpr std::size_t kTrackSize = kRowCount * kCellSize;
constexpr std::uint8_t kEmptyName = 1;
constexpr std::uint8_t kNoNote = 168;
constexpr std::uint8_t kAlsoNoNote = 0;
constexpr std::uint8_t kFirstNote = 72;  // note 1 of the table; 2 a step
// The longest last sample of which a file may lack bytes: a few cycles of
// a chip wave.
constexpr std::uint32_t kTinySample = 64;

static_assert(kMarkAt == 952 && kTracksAt == 1984);

bool is_chiptracker(Bytes front, std::uint64_t /*file_size*/) {
  return front.size() >= kTracksAt && has_mark(front, kMarkAt, "KRIS");
}

// The bytes of the last sample that has any, where it is tiny: the most
// that the file may lack.
std::uint32_t tiny_last_sample(const SourceHeader& header) {
  for (std::size_t i = kSampleCount; i-- > 0;) {
    if (header.samples[i].length != 0) {
      return header.samples[i].length <= kTinySample ? header.samples[i].length : 0;
    }
  }
  return 0;
}

// The tracks' count is behind the highest that any position names.
bool read_song(Bytes front, std::uint64_t file_size, TrackedSong& song) {
  if (!is_chiptracker(front, file_size)) {
    return false;
  }
  std::memcpy(song.header.title.data(), front.data(), kTitleSize);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const std::uint8_t* record = front.data() + kRecordsAt + i * kSampleHeaderSize;
    SampleHeader& sample = song.header.samples[i];
    sample = decode_sample_header(record, 1);
    sample.finetune &= 0x0F;
    if (sample.name[0] == kEmptyName) {
      sample.name[0] = 0;
    }
    if (sample.loop_start % 2 != 0 || !is_plausible_sample(sample, LoopRule::starts_inside)) {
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
          be16(front, kPositionsAt + (position * kChannelCount + channel) * 2);
      if (offset % kTrackSize != 0) {
        return false;
      }
      tracks[channel] = static_cast<std::uint8_t>(offset / kTrackSize);
      song.pattern_count = std::max<std::size_t>(song.pattern_count, tracks[channel] + 1U);
    }
    if (position < song.header.song_length) {
      song.positions.push_back(tracks);
    }
  }
  song.patterns_at = kTracksAt;
  song.samples_at = kTracksAt + song.pattern_count * kTrackSize;
  song.silent_tail = tiny_last_sample(song.header);
  return true;
}

// The ProTracker cell of a ChipTracker cell, or false for a note that
// none is.
bool decode_cell(const std::uint8_t* cell, CellBytes& decoded) {
  std::uint16_t period = 0;
  if (cell[0] != kNoNote && cell[0] != kAlsoNoNote) {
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

bool read_patterns(Bytes file, TrackedSong& song, RebuiltModule& rebuilt) {
  if (!has_bytes(file, kTracksAt, song.pattern_count * kTrackSize)) {
    return false;
  }
  const auto cell_at = [&](std::uint8_t track, std::size_t row, CellBytes& cell) {
    return decode_cell(file.data() + kTracksAt + track * kTrackSize + row * kCellSize, cell);
  };
  return rebuild_track_patterns(std::span<const TrackSet>(song.positions), cell_at, rebuilt);
}


}  // namespace

extern const SongPacker kChipTracker{
    .name = "ChipTracker",
    .prefixes = {"KRIS"},
    .mark = PackerMark::own,
    .matches = is_chiptracker,
    .rebuild = rebuild_song<TrackedSong, read_song, read_patterns>,
};

}  // namespace qvl::packed
