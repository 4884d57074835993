// Game Music Creator: a song of 15 samples without finetunes, whose loops
// run to their samples' ends, with effects numbered its own way.
//
//   15 records of 16 bytes (the sample's address, the length in words, a
//   byte, the volume, the loop's address, the loop length in words, 2
//   bytes); 3 bytes; the song length (up to 100); 100 positions, each its
//   pattern's offset from the patterns' start (a word, 1024 a pattern);
//   the patterns from 444, up to the highest any of the 100 positions
//   names, within the song length or behind it, plain but for the effects;
//   the samples.
//
// Its effects 3 to 8 are ProTracker's C, D, B, E0 (filter on), E0 (filter
// off) and F; the others keep their numbers.
#include <algorithm>

#include "packers/packed_patterns.h"
#include "packers/song_packer.h"

namespace qvl::packed {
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

bool read_song(Bytes front, std::uint64_t /*file_size*/, PackedSong& song) {
  if (front.size() < kPatternsAt) {
    return false;
  }
  clear_samples_from(song.header, 0);
  for (std::size_t i = 0; i < kSamples; ++i) {
    const std::size_t at = i * kRecordSize;
    SampleHeader& sample = song.header.samples[i];
    sample.length = 2U * be16(front, at + 4);
    sample.volume = front[at + 7];
    const std::uint32_t loop_length = 2U * be16(front, at + 12);
    if (sample.volume > kHighestVolume || loop_length > sample.length) {
      return false;
    }
    if (loop_length > 4) {
      sample.loop_start = sample.length - loop_length;
      sample.loop_length = loop_length;
    }
  }
  const std::size_t length = front[kLengthAt];
  if (length == 0 || length > kPositions || !has_sample_data(song.header)) {
    return false;
  }
  std::size_t highest = 0;
  for (std::size_t i = 0; i < kPositions; ++i) {
    const std::uint16_t offset = be16(front, kPositionsAt + 2 * i);
    if (offset % kPatternSize != 0) {
      return false;
    }
    highest = std::max<std::size_t>(highest, offset / kPatternSize);
    // The positions behind the song length too, as every stored pattern
    // must be named for the module to hold it.
    song.header.orders[i] = static_cast<std::uint8_t>(offset / kPatternSize);
  }
  song.header.song_length = static_cast<std::uint8_t>(length);
  song.header.restart = 0x7F;
  song.patterns_at = kPatternsAt;
  song.pattern_count = highest + 1;
  song.samples_at = song.patterns_at + song.pattern_count * kPatternSize;
  return true;
}

// The cell at stored, as ProTracker's; false where it holds what no cell
// of 15 samples and its effects can.
bool decode_cell(const std::uint8_t* stored, CellBytes& cell) {
  const std::uint8_t effect = stored[2] & 0x0F;
  if ((stored[0] & 0xF0) != 0 || (effect == 3 && stored[3] > kHighestVolume) ||
      ((effect == 6 || effect == 7) && stored[3] > 1)) {
    return false;
  }
  cell = plain_cell_at(stored);
  cell[2] = static_cast<std::uint8_t>((stored[2] & 0xF0) | kEffects[effect]);
  return true;
}

// No mark: the header, the file's size and the patterns' cells, as far as
// front holds whole patterns.
bool is_game_music_creator(Bytes front, std::uint64_t file_size) {
  PackedSong song;
  if (!read_song(front, file_size, song) || song.samples_at >= file_size) {
    return false;
  }
  const std::size_t held =
      std::min(song.pattern_count, (front.size() - kPatternsAt) / kPatternSize);
  CellBytes cell{};
  return cells_pass(front, kPatternsAt, kPatternsAt + held * kPatternSize, kCellSize,
                    [&](const std::uint8_t* stored) { return decode_cell(stored, cell); });
}

}  // namespace

extern const SongPacker kGameMusicCreator{
    .name = "Game Music Creator",
    .prefixes = {"GMC"},
    .mark = PackerMark::none,
    .matches = is_game_music_creator,
    .rebuild = rebuild_song<PackedSong, read_song, read_whole_patterns<decode_cell>>,
};

}  // namespace qvl::packed
