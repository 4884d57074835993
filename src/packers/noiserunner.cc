#include "packers/noiserunner.h"

#include <algorithm>
#include <cstring>

#include "io/byte_order.h"
#include "packers/packed_bytes.h"
#include "protracker/cell.h"
#include "protracker/periods.h"

namespace qvl {
namespace {

constexpr std::size_t kRecordSize = 16;
constexpr std::uint8_t kStoredArpeggio = 3 << 2;
constexpr std::uint8_t kStoredTonePortamento = 0;
constexpr std::uint8_t kTonePortamento = 3;
constexpr std::size_t kFinetuneStep = 72;  // the bytes of one row of 36 periods
constexpr std::array<std::uint8_t, kSignatureSize> kMark = {'M', '.', 'K', '.'};

struct NoiseRunnerSong {
  SourceHeader header;
  std::size_t pattern_count = 0;
};

// The finetune whose word this is, or 16 for a word no finetune gives.
unsigned finetune_of(std::uint16_t word) {
  for (unsigned finetune = 0; finetune < kFinetuneCount; ++finetune) {
    if (static_cast<std::uint16_t>(0x10000U - finetune * kFinetuneStep) == word) {
      return finetune;
    }
  }
  return kFinetuneCount;
}

bool read_song(std::span<const std::uint8_t> front, NoiseRunnerSong& song) {
  if (front.size() < kSourceHeaderSize ||
      !std::equal(kMark.begin(), kMark.end(), front.begin() + kSignatureOffset)) {
    return false;
  }
  song = NoiseRunnerSong{};
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const std::uint8_t* record = front.data() + i * kRecordSize;
    const std::uint32_t address = packed::be32(front, i * kRecordSize + 2);
    const std::uint32_t loop_address = packed::be32(front, i * kRecordSize + 8);
    const unsigned finetune = finetune_of(decode_be16(record + 14));
    SampleHeader& sample = song.header.samples[i];
    sample.volume = record[1];
    sample.length = 2U * decode_be16(record + 6);
    sample.loop_length = 2U * std::max<unsigned>(decode_be16(record + 12), 1);
    if (record[0] != 0 || loop_address < address || finetune == kFinetuneCount) {
      return false;
    }
    sample.finetune = static_cast<std::uint8_t>(finetune);
    sample.loop_start = (loop_address - address) & ~1U;
    if (!is_plausible_sample(sample)) {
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
  return true;
}

bool is_stored_cell(const std::uint8_t* cell) {
  return cell[0] % 4 == 0 && cell[0] <= (kHighestEffect << 2) && cell[2] % 2 == 0 &&
         cell[2] <= 2 * kNoteCount && cell[3] % 8 == 0;
}

CellBytes decode_cell(const std::uint8_t* cell) {
  std::uint8_t effect = static_cast<std::uint8_t>(cell[0] >> 2);
  if (cell[0] == kStoredArpeggio) {
    effect = 0;
  } else if (cell[0] == kStoredTonePortamento) {
    effect = kTonePortamento;
  }
  const std::uint8_t note = cell[2] / 2;
  return encode_cell(note == 0 ? 0 : note_period(note), cell[3] >> 3, effect, cell[1]);
}

}  // namespace

// The header and the cells that the file holds decide: a song cut short
// is a damaged one.
bool is_noiserunner(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  NoiseRunnerSong song;
  if (!read_song(front, song)) {
    return false;
  }
  // An empty cell is stored with arpeggio's code, so the all-zero cells of
  // a plain module's empty rows tell it from a NoiseRunner song.
  bool has_empty_cell = false;
  const std::size_t in_front =
      std::min(kSourceHeaderSize + song.pattern_count * kPatternSize, front.size());
  for (std::size_t at = kSourceHeaderSize; at + kCellSize <= in_front; at += kCellSize) {
    if (!is_stored_cell(front.data() + at)) {
      return false;
    }
    has_empty_cell = has_empty_cell || front[at] == kStoredArpeggio;
  }
  return has_empty_cell;
}

bool rebuild_noiserunner(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& bytes) {
  NoiseRunnerSong song;
  if (!read_song(file, song) ||
      !packed::has_bytes(file, kSourceHeaderSize, song.pattern_count * kPatternSize)) {
    return false;
  }
  RebuiltSong module;
  module.header = song.header;
  module.patterns.resize(song.pattern_count * kPatternSize);
  for (std::size_t at = 0; at < module.patterns.size(); at += kCellSize) {
    const std::uint8_t* stored = file.data() + kSourceHeaderSize + at;
    if (!is_stored_cell(stored)) {
      return false;
    }
    const CellBytes cell = decode_cell(stored);
    std::memcpy(module.patterns.data() + at, cell.data(), kCellSize);
  }
  if (!copy_sample_data(file, kSourceHeaderSize + module.patterns.size(), module)) {
    return false;
  }
  bytes = assemble_module(module);
  return true;
}

}  // namespace qvl
