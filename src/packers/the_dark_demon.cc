// The Dark Demon: the order table first, sample records that name their
// bytes by address, the samples' bytes, then plain patterns of cells of
// its own.
//
//   0     the song length (1 to 127), then the restart byte
//   2     the order table, 128 bytes (patterns up to 127, 0 behind the song)
//   130   31 sample records of 14 bytes: where its bytes start (a
//         longword), its length in words, finetune, volume, where its loop
//         starts (a longword), its loop's length in words
//   564   the samples' bytes
//   then  patterns 0 to the highest the order table names, 256 cells of 4
//         bytes each: the sample number, the note (1 to 36) × 2, a byte
//         whose low nibble is the effect (the high one is not read: files
//         hold the sample's low nibble there, as ProTracker keeps it), the
//         parameter
#include <array>

#include "packers/packed_patterns.h"
#include "packers/song_packer.h"

namespace qvl::packed {
namespace {

constexpr std::size_t kOrdersAt = 2;
constexpr std::size_t kRecordsAt = kOrdersAt + kOrderCount;  // 130
constexpr std::size_t kRecordSize = 14;
constexpr std::size_t kSamplesAt = kRecordsAt + kSampleCount * kRecordSize;  // 564
constexpr std::uint8_t kHighestVolumeParameter = 64;
constexpr std::uint8_t kHighestPosition = 127;

static_assert(kSamplesAt == 564);

struct DarkDemonSong : PackedSong {
  std::array<std::uint32_t, kSampleCount> sample_at{};
};

bool read_song(Bytes front, std::uint64_t /*file_size*/, DarkDemonSong& song) {
  if (front.size() < kSamplesAt) {
    return false;
  }
  song.header.song_length = front[0];
  song.header.restart = front[1];
  std::copy_n(front.begin() + kOrdersAt, kOrderCount, song.header.orders.begin());
  if (!is_plausible_order_table(song.header, kOrderCount - 1, kOrderCount)) {
    return false;
  }
  std::uint64_t sample_bytes = 0;
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const std::size_t at = kRecordsAt + i * kRecordSize;
    const std::uint32_t address = be32(front, at);
    const std::uint32_t loop_address = be32(front, at + 8);
    song.sample_at[i] = address;
    SampleHeader& sample = song.header.samples[i];
    sample = word_sample(be16(front, at + 4), front[at + 6], front[at + 7], 0, 0);
    sample.loop_start = (loop_address - address) / 2 * 2;  // in words, as players read it
    sample.loop_length = loop_bytes(be16(front, at + 12));
    if (address < kSamplesAt || loop_address < address ||
        !is_plausible_sample(sample, LoopRule::inside)) {
      return false;
    }
    sample_bytes += sample.length;
  }
  song.samples_at = kSamplesAt;
  song.patterns_at = kSamplesAt + sample_bytes;
  song.pattern_count = find_highest_stored_pattern(song.header.orders) + 1U;
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    if (song.header.samples[i].length != 0 &&
        song.sample_at[i] + std::uint64_t{song.header.samples[i].length} > song.patterns_at) {
      return false;
    }
  }
  return has_sample_data(song.header);
}

bool decode_cell(const std::uint8_t* stored, CellBytes& cell) {
  const std::uint8_t note = stored[1] / 2;
  if (stored[0] > kSampleCount || stored[1] % 2 != 0 || note > kNoteCount) {
    return false;
  }
  cell = encode_cell(stored_note_period(note), stored[0], stored[2] & 0x0F, stored[3]);
  return true;
}

// What another player asks of the first pattern's cells before it takes a
// file for this layout: cells that decode, volumes and pattern breaks to
// 64 at most, position jumps below 128.
bool is_plausible_cell(const std::uint8_t* stored) {
  CellBytes cell;
  if (!decode_cell(stored, cell)) {
    return false;
  }
  switch (cell[2] & 0x0F) {
    case 0xC:
    case kPatternBreak:
      return cell[3] <= kHighestVolumeParameter;
    case kPositionJump:
      return cell[3] <= kHighestPosition;
    default:
      return true;
  }
}

// No mark: the header and the first pattern's cells (those that front
// holds) decide; a file cut behind them is a damaged song.
bool is_the_dark_demon(Bytes front, std::uint64_t file_size) {
  DarkDemonSong song;
  return read_song(front, file_size, song) &&
         cells_pass(front, song.patterns_at, song.patterns_at + kPatternSize, kCellSize,
                    is_plausible_cell);
}

bool rebuild_the_dark_demon(Bytes file, std::vector<std::uint8_t>& module) {
  DarkDemonSong song;
  RebuiltModule rebuilt;
  if (!read_song(file, file.size(), song)) {
    return false;
  }
  rebuilt.header = song.header;
  return read_whole_patterns<decode_cell>(file, song, rebuilt) &&
         assemble_with_addressed_samples(rebuilt, file, song.sample_at, module);
}

}  // namespace

extern const SongPacker kTheDarkDemon{
    .name = "The Dark Demon",
    .prefixes = {"TDD"},
    .mark = PackerMark::none,
    .matches = is_the_dark_demon,
    .rebuild = rebuild_the_dark_demon,
};

}  // namespace qvl::packed
