#include "packers/zen_packer.h"

#include <algorithm>
#include <cstring>

#include "io/byte_order.h"
#include "packers/addressed_song.h"
#include "packers/packed_bytes.h"
#include "protracker/cell.h"
#include "protracker/layout.h"
#include "protracker/periods.h"

namespace qvl {
namespace {

constexpr std::size_t kRecordsAt = 6;
constexpr std::size_t kRecordSize = 16;
constexpr std::size_t kHeaderSize = kRecordsAt + kSampleCount * kRecordSize;  // 502
constexpr std::size_t kEntrySize = 4;
constexpr std::uint8_t kLastCell = kCellsPerPattern - 1;
constexpr unsigned kFinetuneStep = 72;
constexpr std::uint32_t kListEnd = 0xFFFFFFFF;
constexpr std::uint8_t kLongestSong = 127;
constexpr std::uint8_t kNoRestart = 127;

struct ZenSong {
  SourceHeader header;
  std::vector<std::uint32_t> positions;  // pattern addresses
  std::array<std::uint32_t, kSampleCount> sample_at{};
  std::size_t pattern_count = 0;
};

bool read_song(std::span<const std::uint8_t> front, std::uint64_t file_size, ZenSong& song) {
  if (front.size() < kHeaderSize) {
    return false;
  }
  song = ZenSong{};
  const std::uint32_t list_at = packed::be32(front, 0);
  song.pattern_count = front[4] + 1U;
  const std::uint8_t length = front[5];
  if (list_at < kHeaderSize || list_at > file_size || length == 0 || length > kLongestSong ||
      song.pattern_count > kOrderCount) {
    return false;
  }
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const std::uint8_t* record = front.data() + kRecordsAt + i * kRecordSize;
    const std::uint16_t finetune = decode_be16(record);
    SampleHeader& sample = song.header.samples[i];
    sample.finetune = static_cast<std::uint8_t>(finetune / kFinetuneStep);
    sample.volume = record[3];
    sample.length = 2U * decode_be16(record + 4);
    const std::uint16_t loop_words = decode_be16(record + 6);
    sample.loop_length = 2U * (loop_words == 0 ? 1U : loop_words);
    song.sample_at[i] = packed::be32(front, kRecordsAt + i * kRecordSize + 8);
    const std::uint32_t loop_at = packed::be32(front, kRecordsAt + i * kRecordSize + 12);
    if (finetune % kFinetuneStep != 0 || loop_at < song.sample_at[i] ||
        (loop_at - song.sample_at[i]) % 2 != 0 || song.sample_at[i] < list_at) {
      return false;
    }
    sample.loop_start = loop_at - song.sample_at[i];
    if (!is_plausible_sample(sample)) {
      return false;
    }
  }
  if (total_sample_length(song.header) <= 2 ||
      !packed::has_bytes(front, list_at, (length + 1U) * std::size_t{4})) {
    return false;
  }
  for (std::size_t position = 0; position < length; ++position) {
    song.positions.push_back(packed::be32(front, list_at + position * 4));
    if (song.positions.back() < kHeaderSize || song.positions.back() >= list_at) {
      return false;
    }
  }
  song.header.restart = kNoRestart;
  return packed::be32(front, list_at + length * std::size_t{4}) == kListEnd;
}

// A pattern's entries from at on, up to the one for its last cell; false
// when they run past end or do not grow cell by cell.
bool read_pattern(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t end,
                  std::uint8_t* pattern) {
  int previous = -1;
  for (;;) {
    if (at + kEntrySize > end) {
      return false;
    }
    const std::uint8_t* entry = bytes.data() + at;
    at += kEntrySize;
    const std::uint8_t note = (entry[1] & 0x7F) / 2;
    if (entry[0] <= previous || note > kNoteCount) {
      return false;
    }
    previous = entry[0];
    const auto sample = static_cast<std::uint8_t>(((entry[1] & 1U) << 4) | (entry[2] >> 4));
    const CellBytes cell = encode_cell(note == 0 ? 0 : PeriodTable[note - 1U], sample,
                                       entry[2] & 0x0F, entry[3]);
    std::memcpy(pattern + entry[0] * kCellSize, cell.data(), kCellSize);
    if (entry[0] == kLastCell) {
      return true;
    }
  }
}

}  // namespace

bool is_zen_packer(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  ZenSong song;
  if (!read_song(front, file_size, song)) {
    return false;
  }
  // Nothing names the layout: every pattern must read, as far as front
  // holds them.
  const std::size_t end = std::min<std::size_t>(front.size(), packed::be32(front, 0));
  std::vector<std::uint8_t> pattern(kPatternSize);
  for (const std::uint32_t at : song.positions) {
    if (at + std::size_t{kEntrySize} <= end && !read_pattern(front, at, end, pattern.data())) {
      return false;
    }
  }
  return true;
}

bool rebuild_zen_packer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  ZenSong song;
  if (!read_song(file, file.size(), song)) {
    return false;
  }
  RebuiltModule rebuilt;
  rebuilt.header = song.header;
  const std::size_t list_at = packed::be32(file, 0);
  const auto read = [&](std::uint32_t address, std::uint8_t* pattern) {
    return read_pattern(file, address, list_at, pattern);
  };
  if (!rebuild_addressed_patterns(std::span<const std::uint32_t>(song.positions), read, rebuilt) ||
      rebuilt.patterns.size() != song.pattern_count * kPatternSize ||
      !copy_addressed_samples(file, song.sample_at, rebuilt)) {
    return false;
  }
  module = assemble_module(rebuilt);
  return true;
}

}  // namespace qvl
