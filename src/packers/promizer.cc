#include "packers/promizer.h"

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

// The replay routine's first instructions, the same in both versions, and
// the bytes by which the two versions' routines differ.
constexpr std::array<std::uint8_t, 16> kRoutineStart = {0x60, 0x38, 0x60, 0x00, 0x00, 0xA0,
                                                         0x60, 0x00, 0x01, 0x3E, 0x60, 0x00,
                                                         0x01, 0x0C, 0x48, 0xE7};
constexpr std::size_t kVersionByteAt = 21;
constexpr std::size_t kVersionWordAt = 36;

struct Version {
  std::size_t base;  // where the song's fields start, behind the routine
  std::uint8_t version_byte;
  std::array<std::uint8_t, 2> version_word;
  // 1.8a's pattern longwords are offsets in the pattern data. What 1.0c's
  // count from is not known, only that they grow as the patterns are
  // stored one after another: they are read as keys in that order.
  bool offsets;
};

constexpr Version kVersion10c{4452, 0xCE, {0x10, 0xFC}, false};
constexpr Version kVersion18a{4456, 0xD2, {0x11, 0x00}, true};

constexpr std::size_t kPatternSizeField = 4;
constexpr std::size_t kSamplesField = 8;
constexpr std::size_t kSongLengthField = kSamplesField + kSampleCount * kPackedSampleSize;  // 256
constexpr std::size_t kAddressesField = kSongLengthField + 2;
constexpr std::size_t kPatternDataField = kAddressesField + kOrderCount * 4;  // 770
constexpr std::size_t kRowSize = kChannelCount * 2;
constexpr std::uint8_t kPositionJump = 0x0B;
constexpr std::uint8_t kPatternBreak = 0x0D;

struct PromizerSong {
  SourceHeader header;
  std::vector<std::uint32_t> positions;  // each position's pattern offset
  std::size_t patterns_at = 0;
  std::uint64_t pattern_bytes = 0;
  std::uint64_t cells_at = 0;  // the table of cells, behind the pattern data
  std::uint64_t cell_count = 0;
  std::uint64_t samples_at = 0;
};

bool has_routine(std::span<const std::uint8_t> front, const Version& version) {
  return front.size() > kVersionWordAt + 1 &&
         std::equal(kRoutineStart.begin(), kRoutineStart.end(), front.begin()) &&
         front[kVersionByteAt] == version.version_byte &&
         front[kVersionWordAt] == version.version_word[0] &&
         front[kVersionWordAt + 1] == version.version_word[1];
}

// The fields behind the routine, when they hold what Promizer writes and
// their offsets agree with each other. Only the fields up to the pattern
// data need to be in front.
bool read_song(std::span<const std::uint8_t> front, const Version& version, PromizerSong& song) {
  const std::size_t base = version.base;
  if (front.size() < base + kPatternDataField || !has_routine(front, version)) {
    return false;
  }
  song = PromizerSong{};
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    song.header.samples[i] =
        decode_packed_sample(front.data() + base + kSamplesField + i * kPackedSampleSize);
    if (!is_plausible_sample(song.header.samples[i])) {
      return false;
    }
  }
  const unsigned length_field = decode_be16(front.data() + base + kSongLengthField);
  const unsigned length = length_field / 4;
  song.patterns_at = base + kPatternDataField;
  song.pattern_bytes = packed::be32(front, base + kPatternSizeField);
  const std::uint64_t cells_at = song.patterns_at + song.pattern_bytes;
  song.samples_at = base + 4 + std::uint64_t{packed::be32(front, base)};
  if (length_field % 4 != 0 || length == 0 || length > kOrderCount ||
      song.pattern_bytes % 2 != 0 || song.samples_at < cells_at) {
    return false;
  }
  song.cells_at = cells_at;
  song.cell_count = (song.samples_at - cells_at) / kCellSize;
  for (std::size_t position = 0; position < length; ++position) {
    const std::uint32_t offset = packed::be32(front, base + kAddressesField + position * 4);
    if (version.offsets && (offset % kRowSize != 0 || offset >= song.pattern_bytes)) {
      return false;
    }
    song.positions.push_back(offset);
  }
  song.header.restart = 0x7F;
  return true;
}

// The period a note of finetune 0 has, from the one its sample's finetune
// gave it; a period off that finetune's table is kept.
std::uint16_t untuned_period(std::uint16_t period, std::uint8_t finetune) {
  const auto& tuned = FinetunedPeriodTable[finetune & 0x0F];
  const auto found = std::find(tuned.begin(), tuned.end(), period);
  return found == tuned.end() ? period : PeriodTable[static_cast<std::size_t>(found - tuned.begin())];
}

bool rebuild(std::span<const std::uint8_t> file, const Version& version,
             std::vector<std::uint8_t>& bytes) {
  PromizerSong song;
  // The pattern data lies in the file when the table behind it does.
  if (!read_song(file, version, song) ||
      !packed::has_bytes(file, song.cells_at, song.cell_count * kCellSize)) {
    return false;
  }
  const std::uint8_t* cells = file.data() + static_cast<std::size_t>(song.cells_at);
  RebuiltSong module;
  const std::vector<std::uint32_t> patterns =
      number_patterns(std::span<const std::uint32_t>(song.positions), song.header);
  module.header = song.header;
  module.patterns.assign(patterns.size() * kPatternSize, 0);
  // The sample a note without one plays is the channel's last, as the
  // packer saw them: patterns in the order they are stored.
  std::vector<std::size_t> stored_order(patterns.size());
  for (std::size_t i = 0; i < stored_order.size(); ++i) {
    stored_order[i] = i;
  }
  std::sort(stored_order.begin(), stored_order.end(),
            [&](std::size_t a, std::size_t b) { return patterns[a] < patterns[b]; });
  std::array<std::uint8_t, kChannelCount> sample_of_channel{};
  std::uint64_t next_at = 0;  // behind the pattern read last
  for (const std::size_t pattern : stored_order) {
    const std::uint64_t start = version.offsets ? patterns[pattern] : next_at;
    bool ended = false;
    for (std::size_t row = 0; row < kRowCount && !ended; ++row) {
      const std::uint64_t row_at = start + row * kRowSize;
      next_at = row_at + kRowSize;
      if (row_at + kRowSize > song.pattern_bytes) {
        return false;
      }
      for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
        const std::uint16_t number =
            decode_be16(file.data() + song.patterns_at + row_at + channel * 2);
        if (number >= song.cell_count) {
          return false;
        }
        std::uint8_t* cell = module.patterns.data() + cell_offset(pattern, row, channel);
        std::memcpy(cell, cells + number * kCellSize, kCellSize);
        const std::uint8_t sample = cell_sample(cell);
        if (sample != 0) {
          sample_of_channel[channel] = sample;
        }
        const std::uint16_t period = cell_period(cell);
        const std::uint8_t current = sample_of_channel[channel];
        if (period != 0 && current != 0 && current <= kSampleCount) {
          const CellBytes untuned =
              encode_cell(untuned_period(period, module.header.samples[current - 1U].finetune),
                          sample, cell[2] & 0x0F, cell[3]);
          std::memcpy(cell, untuned.data(), kCellSize);
        }
        const std::uint8_t effect = cell[2] & 0x0F;
        ended = ended || effect == kPositionJump || effect == kPatternBreak;
      }
    }
  }
  if (!copy_sample_data(file, song.samples_at, module)) {
    return false;
  }
  bytes = assemble_module(module);
  return true;
}

// The routine's instructions are the mark: a file that has them and does
// not read is a damaged Promizer song, whatever is wrong.
bool is_promizer(std::span<const std::uint8_t> front, const Version& version) {
  return has_routine(front, version);
}

}  // namespace

bool is_promizer_10c(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  return is_promizer(front, kVersion10c);
}

bool rebuild_promizer_10c(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  return rebuild(file, kVersion10c, module);
}

bool is_promizer_18a(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  return is_promizer(front, kVersion18a);
}

bool rebuild_promizer_18a(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  return rebuild(file, kVersion18a, module);
}

}  // namespace qvl
