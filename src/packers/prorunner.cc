#include "packers/prorunner.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "packers/packed_bytes.h"
#include "packers/packed_fields.h"
#include "packers/rebuilt_module.h"
#include "protracker/cell.h"

namespace qvl {
namespace {

using packed::be16;
using packed::be32;
using packed::Bytes;
using packed::has_bytes;

constexpr std::array<std::uint8_t, 4> kVersion1Tag = {'S', 'N', 'T', '.'};
constexpr std::array<std::uint8_t, 4> kVersion2Tag = {'S', 'N', 'T', '!'};

// A version 1 cell: sample, note number, effect, parameter.
constexpr std::size_t kVersion1CellSample = 0;
constexpr std::size_t kVersion1CellNote = 1;
constexpr std::size_t kVersion1CellEffect = 2;
constexpr std::size_t kVersion1CellParameter = 3;

// Version 2's layout.
constexpr std::size_t kSampleDataField = 4;
constexpr std::size_t kVersion2Samples = 8;
constexpr std::size_t kVersion2SampleSize = 8;
constexpr std::size_t kVersion2SongLength = 256;
constexpr std::size_t kVersion2Restart = 257;
constexpr std::size_t kVersion2Orders = 258;
constexpr std::size_t kVersion2PatternOffsets = 642;
constexpr std::size_t kVersion2PatternData = 770;
constexpr std::size_t kVersion2PatternCount = 64;

// Version 2's cells: an empty cell, the channel's last cell again, or 3
// bytes: note number and the sample's lowest bit; the sample's other 4 bits
// and the effect; the parameter.
constexpr std::uint8_t kEmptyCell = 0x80;
constexpr std::uint8_t kRepeatedCell = 0xC0;

// The effect and parameter as ProTracker has them: ProRunner counts a
// pattern break's row in binary.
CellBytes plain_cell(std::uint16_t period, std::uint8_t sample, std::uint8_t effect,
                     std::uint8_t parameter) {
  if (effect == packed::kPatternBreak) {
    parameter = packed::row_to_decimal(parameter);
  }
  return encode_cell(period, sample, effect, parameter);
}

bool version1_cell_fits(const std::uint8_t* cell) {
  return cell[kVersion1CellSample] <= kSampleCount && cell[kVersion1CellNote] <= kNoteCount &&
         cell[kVersion1CellEffect] <= kHighestEffect;
}

std::uint8_t highest_order(const SourceHeader& header, std::size_t positions) {
  return *std::max_element(header.orders.begin(), header.orders.begin() + positions);
}

bool version1_header(Bytes front, SourceHeader& header) {
  if (front.size() < kSourceHeaderSize ||
      !std::equal(kVersion1Tag.begin(), kVersion1Tag.end(), front.begin() + kSignatureOffset)) {
    return false;
  }
  decode_source_header(front.first<kSourceHeaderSize>(), header);
  if (header.song_length == 0 || header.song_length > kOrderCount) {
    return false;
  }
  for (const SampleHeader& sample : header.samples) {
    if (!packed::plausible_sample(static_cast<std::uint16_t>(sample.length / 2), sample.finetune,
                                  sample.volume)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The tag decides; whatever else is wrong makes the file a damaged one.
bool matches_prorunner1(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  return front.size() >= kSourceHeaderSize &&
         std::equal(kVersion1Tag.begin(), kVersion1Tag.end(), front.begin() + kSignatureOffset);
}

bool rebuild_prorunner1(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  RebuiltModule rebuilt;
  if (!version1_header(file, rebuilt.header)) {
    return false;
  }
  // The player finds the samples behind the highest pattern of the whole
  // order table.
  const std::size_t patterns = highest_order(rebuilt.header, kOrderCount) + 1U;
  if (!has_bytes(file, kSourceHeaderSize, patterns * kPatternSize)) {
    return false;
  }
  rebuilt.patterns.resize(patterns * kPatternSize);
  for (std::size_t cell = 0; cell < patterns * kCellsPerPattern; ++cell) {
    const std::uint8_t* stored = file.data() + kSourceHeaderSize + cell * kCellSize;
    std::uint16_t period = 0;
    if (!version1_cell_fits(stored) || !packed::note_to_period(stored[kVersion1CellNote], period)) {
      return false;
    }
    const CellBytes plain = plain_cell(period, stored[kVersion1CellSample],
                                       stored[kVersion1CellEffect], stored[kVersion1CellParameter]);
    std::copy(plain.begin(), plain.end(), rebuilt.patterns.begin() + cell * kCellSize);
  }
  return packed::assemble_with_samples(rebuilt, file, kSourceHeaderSize + patterns * kPatternSize, module);
}

namespace {

struct Version2Layout {
  std::uint32_t sample_data = 0;
  std::uint8_t highest_pattern = 0;
};

bool version2_header(Bytes front, SourceHeader& header, Version2Layout& layout) {
  if (!has_bytes(front, 0, kVersion2PatternData) ||
      !std::equal(kVersion2Tag.begin(), kVersion2Tag.end(), front.begin())) {
    return false;
  }
  header = SourceHeader{};
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const std::size_t at = kVersion2Samples + i * kVersion2SampleSize;
    const std::uint16_t length = be16(front, at);
    const std::uint16_t loop_start = be16(front, at + 4);
    const std::uint16_t loop_length = be16(front, at + 6);
    if (!packed::plausible_sample(length, front[at + 2], front[at + 3])) {
      return false;
    }
    header.samples[i] =
        packed::word_sample(length, front[at + 2], front[at + 3], loop_start, loop_length);
  }
  header.song_length = front[kVersion2SongLength];
  header.restart = std::min<std::uint8_t>(front[kVersion2Restart], kOrderCount - 1);
  if (header.song_length == 0 || header.song_length >= kOrderCount) {
    return false;
  }
  std::copy_n(front.begin() + kVersion2Orders, header.song_length, header.orders.begin());
  layout.highest_pattern = highest_order(header, header.song_length);
  if (layout.highest_pattern >= kVersion2PatternCount) {
    return false;
  }
  // The patterns' offsets start at 0 and grow; the samples follow them.
  layout.sample_data = be32(front, kSampleDataField);
  if (be16(front, kVersion2PatternOffsets) != 0 || layout.sample_data < kVersion2PatternData) {
    return false;
  }
  for (std::size_t i = 0; i <= layout.highest_pattern; ++i) {
    const std::uint32_t offset = be16(front, kVersion2PatternOffsets + 2 * i);
    if (kVersion2PatternData + offset >= layout.sample_data ||
        (i > 0 && offset <= be16(front, kVersion2PatternOffsets + 2 * (i - 1)))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool matches_prorunner2(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  return front.size() >= kVersion2Tag.size() &&
         std::equal(kVersion2Tag.begin(), kVersion2Tag.end(), front.begin());
}

bool rebuild_prorunner2(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  RebuiltModule rebuilt;
  Version2Layout layout;
  if (!version2_header(file, rebuilt.header, layout)) {
    return false;
  }
  const std::size_t patterns = layout.highest_pattern + 1U;
  rebuilt.patterns.resize(patterns * kPatternSize);
  // The last cell of 3 bytes that each channel read: the player keeps it
  // from one pattern to the next.
  std::array<CellBytes, kChannelCount> last{};
  // The pattern data ends where the samples start.
  const Bytes pattern_data = file.first(std::min<std::size_t>(file.size(), layout.sample_data));
  for (std::size_t pattern = 0; pattern < patterns; ++pattern) {
    std::size_t at = kVersion2PatternData + be16(file, kVersion2PatternOffsets + 2 * pattern);
    for (unsigned row = 0; row < kRowCount; ++row) {
      for (unsigned channel = 0; channel < kChannelCount; ++channel) {
        if (!has_bytes(pattern_data, at, 1)) {
          return false;
        }
        const std::uint8_t first = pattern_data[at];
        if (first == kEmptyCell) {
          ++at;
          continue;
        }
        if (first == kRepeatedCell) {
          packed::put_rebuilt_cell(rebuilt.patterns, pattern, row, channel, last[channel]);
          ++at;
          continue;
        }
        std::uint16_t period = 0;
        if ((first & 0x80) != 0 || !has_bytes(pattern_data, at, 3) ||
            !packed::note_to_period(first >> 1, period)) {
          return false;
        }
        const std::uint8_t second = pattern_data[at + 1];
        const auto sample = static_cast<std::uint8_t>((first & 0x01) | ((second >> 3) & 0x1E));
        last[channel] = plain_cell(period, sample, second & 0x0F, pattern_data[at + 2]);
        packed::put_rebuilt_cell(rebuilt.patterns, pattern, row, channel, last[channel]);
        at += 3;
      }
    }
  }
  return packed::assemble_with_samples(rebuilt, file, layout.sample_data, module);
}

}  // namespace qvl
