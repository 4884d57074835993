#include "packers/titanics_player.h"

#include <array>
#include <cstring>

#include "io/byte_order.h"
#include "packers/addressed_song.h"
#include "packers/packed_bytes.h"
#include "protracker/cell.h"
#include "protracker/layout.h"
#include "protracker/periods.h"

namespace qvl {
namespace {

constexpr std::size_t kTitanicsSamples = 15;
constexpr std::size_t kRecordSize = 12;
constexpr std::size_t kListAt = kTitanicsSamples * kRecordSize;  // 180
constexpr std::uint16_t kListEnd = 0xFFFF;
constexpr std::size_t kEventSize = 4;
constexpr std::uint8_t kLastEvent = 0x80;
constexpr std::uint8_t kNoRestart = 127;

struct TitanicsSong {
  SourceHeader header;
  std::vector<std::uint16_t> positions;  // pattern addresses
  std::array<std::uint32_t, kTitanicsSamples> sample_at{};
};

bool read_song(std::span<const std::uint8_t> front, std::uint64_t file_size,
               TitanicsSong& song) {
  if (front.size() < kListAt + 2) {
    return false;
  }
  song = TitanicsSong{};
  for (std::size_t i = 0; i < kTitanicsSamples; ++i) {
    const std::uint8_t* record = front.data() + i * kRecordSize;
    SampleHeader& sample = song.header.samples[i];
    song.sample_at[i] = packed::be32(front, i * kRecordSize);
    sample.length = 2U * decode_be16(record + 4);
    sample.volume = record[7];
    sample.loop_start = 2U * decode_be16(record + 8);
    const std::uint16_t loop_words = decode_be16(record + 10);
    sample.loop_length = 2U * loop_words;
    if (record[6] != 0 || loop_words == 0 || !is_plausible_sample(sample) ||
        (song.sample_at[i] == 0) != (sample.length == 0) ||
        (song.sample_at[i] != 0 && song.sample_at[i] < kListAt)) {
      return false;
    }
  }
  for (std::size_t at = kListAt;; at += 2) {
    if (!packed::has_bytes(front, at, 2) || song.positions.size() > kOrderCount) {
      return false;
    }
    const std::uint16_t address = decode_be16(front.data() + at);
    if (address == kListEnd) {
      break;
    }
    if (address < kListAt || address >= file_size) {
      return false;
    }
    song.positions.push_back(address);
  }
  for (std::size_t i = kTitanicsSamples; i < kSampleCount; ++i) {
    song.header.samples[i].loop_length = 2;  // ProTracker's "no loop"
  }
  song.header.restart = kNoRestart;
  return !song.positions.empty() && song.positions.size() <= kOrderCount &&
         total_sample_length(song.header) > 2;
}

// The events from at on into pattern; false when they run outside bytes
// or past the last row.
bool read_pattern(std::span<const std::uint8_t> bytes, std::size_t at, std::uint8_t* pattern) {
  std::size_t row = 0;
  for (bool first = true;; first = false) {
    if (!packed::has_bytes(bytes, at, kEventSize)) {
      return false;
    }
    const std::uint8_t* event = bytes.data() + at;
    at += kEventSize;
    row += event[0] & ~kLastEvent;
    const std::uint8_t note = event[1] & 0x3F;
    if ((first && row != 0) || row >= kRowCount || note > kNoteCount) {
      return false;
    }
    const CellBytes cell = encode_cell(note == 0 ? 0 : PeriodTable[note - 1U], event[2] >> 4,
                                       event[2] & 0x0F, event[3]);
    std::memcpy(pattern + (row * kChannelCount + (event[1] >> 6)) * kCellSize, cell.data(),
                kCellSize);
    if ((event[0] & kLastEvent) != 0) {
      return true;
    }
  }
}

}  // namespace

bool is_titanics_player(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  TitanicsSong song;
  if (!read_song(front, file_size, song)) {
    return false;
  }
  // No mark: the patterns that front holds must read.
  std::vector<std::uint8_t> pattern(kPatternSize);
  for (const std::uint16_t at : song.positions) {
    if (at + kEventSize <= front.size() && !read_pattern(front, at, pattern.data())) {
      return false;
    }
  }
  return true;
}

bool rebuild_titanics_player(std::span<const std::uint8_t> file,
                             std::vector<std::uint8_t>& module) {
  TitanicsSong song;
  if (!read_song(file, file.size(), song)) {
    return false;
  }
  RebuiltModule rebuilt;
  rebuilt.header = song.header;
  const auto read = [&](std::uint16_t address, std::uint8_t* pattern) {
    return read_pattern(file, address, pattern);
  };
  if (!rebuild_addressed_patterns(std::span<const std::uint16_t>(song.positions), read, rebuilt) ||
      !copy_addressed_samples(file, song.sample_at, rebuilt)) {
    return false;
  }
  module = assemble_module(rebuilt);
  return true;
}

}  // namespace qvl
