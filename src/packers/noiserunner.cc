// NoiseRunner: ProTracker's layout, "M.K." and all, with two parts
// re-encoded.
//
//   0     31 sample records of 16 bytes: 0, volume, the sample's address
//         (a longword), its length in words, the loop's address, the loop's
//         length in words, and the finetune as a word: -72 times it, the
//         offset of its row in the player's period table (any other word,
//         junk in many songs, is finetune 0)
//   950   song length, restart byte, order table, "M.K." as in ProTracker
//   1084  the patterns, whose cells hold: the effect × 4 (with arpeggio and
//         tone portamento traded: arpeggio is 3 × 4, tone portamento 0), the
//         parameter, the note (1 to 36) × 2, and the sample number × 8
//   then  the samples' bytes, in sample order.
#include <algorithm>

#include "packers/packed_patterns.h"
#include "packers/song_packer.h"

namespace qvl::packed {
namespace {

constexpr std::size_t kRecordSize = 16;
constexpr std::uint8_t kStoredArpeggio = 3 << 2;
constexpr std::uint8_t kStoredTonePortamento = 0;
constexpr std::uint8_t kTonePortamento = 3;
constexpr std::size_t kFinetuneStep = 72;  // the bytes of one row of 36 periods

// The finetune whose word this is. Real songs hold junk in the word of
// many samples (text of their names), which its player never looks at:
// it plays any word that no finetune gives as finetune 0.
std::uint8_t finetune_of(std::uint16_t word) {
  for (std::uint8_t finetune = 0; finetune < kFinetuneCount; ++finetune) {
    if (static_cast<std::uint16_t>(0x10000U - finetune * kFinetuneStep) == word) {
      return finetune;
    }
  }
  return 0;
}

bool read_song(Bytes front, std::uint64_t /*file_size*/, PackedSong& song) {
  if (!has_mark(front, kSignatureOffset, "M.K.")) {
    return false;
  }
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const std::size_t at = i * kRecordSize;
    const std::uint32_t address = be32(front, at + 2);
    const std::uint32_t loop_address = be32(front, at + 8);
    if (front[at] != 0 || loop_address < address) {
      return false;
    }
    SampleHeader& sample = song.header.samples[i];
    sample.volume = front[at + 1];
    sample.length = 2U * be16(front, at + 6);
    sample.loop_length = loop_bytes(be16(front, at + 12));
    sample.finetune = finetune_of(be16(front, at + 14));
    sample.loop_start = (loop_address - address) & ~1U;
    if (!is_plausible_sample(sample, LoopRule::starts_inside)) {
      return false;
    }
  }
  song.header.song_length = front[kSongLengthOffset];
  song.header.restart = front[kRestartOffset];
  std::copy_n(front.begin() + kOrderTableOffset, kOrderCount, song.header.orders.begin());
  if (song.header.song_length == 0 || song.header.song_length >= kOrderCount ||
      total_sample_length(song.header) == 0) {
    return false;
  }
  for (std::size_t position = 0; position < kOrderCount; ++position) {
    const std::uint8_t pattern = song.header.orders[position];
    if (pattern >= kOrderCount || (position >= song.header.song_length && pattern != 0)) {
      return false;
    }
    song.pattern_count = std::max<std::size_t>(song.pattern_count, pattern + 1U);
  }
  song.patterns_at = kSourceHeaderSize;
  song.samples_at = song.patterns_at + song.pattern_count * kPatternSize;
  return true;
}

bool is_stored_cell(const std::uint8_t* cell) {
  return cell[0] % 4 == 0 && cell[0] <= (kHighestEffect << 2) && cell[2] % 2 == 0 &&
         cell[2] <= 2 * kNoteCount && cell[3] % 8 == 0;
}

bool decode_cell(const std::uint8_t* stored, CellBytes& cell) {
  if (!is_stored_cell(stored)) {
    return false;
  }
  std::uint8_t effect = static_cast<std::uint8_t>(stored[0] >> 2);
  if (stored[0] == kStoredArpeggio) {
    effect = 0;
  } else if (stored[0] == kStoredTonePortamento) {
    effect = kTonePortamento;
  }
  cell = encode_cell(stored_note_period(stored[2] / 2), stored[3] >> 3, effect, stored[1]);
  return true;
}

// The header and the cells that the file holds decide: a song cut short
// is a damaged one. An empty cell is stored with arpeggio's code, so the
// all-zero cells of a plain module's empty rows tell it from a NoiseRunner
// song.
bool is_noiserunner(Bytes front, std::uint64_t file_size) {
  PackedSong song;
  if (!read_song(front, file_size, song)) {
    return false;
  }
  bool has_empty_cell = false;
  return cells_pass(front, song.patterns_at, song.samples_at, kCellSize,
                    [&](const std::uint8_t* cell) {
                      has_empty_cell = has_empty_cell || cell[0] == kStoredArpeggio;
                      return is_stored_cell(cell);
                    }) &&
         has_empty_cell;
}

}  // namespace

extern const SongPacker kNoiseRunner{
    .name = "NoiseRunner",
    .prefixes = {"NR"},
    .mark = PackerMark::protracker,
    .matches = is_noiserunner,
    .rebuild = rebuild_song<PackedSong, read_song, read_whole_patterns<decode_cell>>,
};

}  // namespace qvl::packed
