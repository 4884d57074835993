#include "packers/pha_packer.h"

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

constexpr std::size_t kRecordSize = 14;
constexpr std::size_t kAddressesAt = 448;
constexpr std::size_t kSamplesAt = kAddressesAt + kOrderCount * 4;  // 960
constexpr std::uint8_t kFinetuneBias = 11;
constexpr std::uint8_t kRunMark = 0xFF;

static_assert(kSamplesAt == 960);

struct PhaSong {
  SourceHeader header;
  std::array<std::uint32_t, kOrderCount> addresses{};
  std::uint64_t patterns_at = 0;  // behind the samples' bytes
};

bool read_song(std::span<const std::uint8_t> front, std::uint64_t file_size, PhaSong& song) {
  if (front.size() < kSamplesAt) {
    return false;
  }
  song = PhaSong{};
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const std::uint8_t* record = front.data() + i * kRecordSize;
    SampleHeader& sample = song.header.samples[i];
    sample.length = 2U * decode_be16(record);
    sample.volume = record[3];
    sample.loop_start = 2U * decode_be16(record + 4);
    sample.loop_length = 2U * std::max<unsigned>(decode_be16(record + 6), 1);
    const std::uint8_t stored_finetune = record[13];
    sample.finetune =
        stored_finetune == 0 ? 0 : static_cast<std::uint8_t>(stored_finetune + kFinetuneBias);
    const std::uint32_t address = packed::be32(front, i * kRecordSize + 8);
    if (!is_plausible_sample(sample) || address < kSamplesAt || address > file_size ||
        (i == 0 && address != kSamplesAt)) {
      return false;
    }
  }
  song.patterns_at = kSamplesAt + total_sample_length(song.header);
  if (song.patterns_at <= kSamplesAt + 2) {
    return false;
  }
  for (std::size_t position = 0; position < kOrderCount; ++position) {
    song.addresses[position] = packed::be32(front, kAddressesAt + position * 4);
    if (song.addresses[position] < song.patterns_at || song.addresses[position] >= file_size) {
      return false;
    }
  }
  return true;
}

// Reads the cells of the patterns, which follow one another from the
// lowest address, and keeps those that start at an address a position
// names. Runs may go on into the next pattern.
class CellReader {
 public:
  CellReader(std::span<const std::uint8_t> file, std::uint64_t at) : file_(file), at_(at) {}

  std::uint64_t at() const { return at_; }

  // The next cell of channel; false when the data ends or is no cell.
  bool next(std::size_t channel, std::uint8_t* cell) {
    while (at_ < file_.size() && file_[at_] == kRunMark) {
      if (!packed::has_bytes(file_, at_, 2)) {
        return false;
      }
      repeats_[last_channel_] = kRunMark - file_[at_ + 1];
      at_ += 2;
    }
    if (repeats_[channel] == 0) {
      if (!packed::has_bytes(file_, at_, kCellSize)) {
        return false;
      }
      std::memcpy(last_[channel].data(), file_.data() + at_, kCellSize);
      at_ += kCellSize;
    } else {
      --repeats_[channel];
    }
    last_channel_ = channel;
    const std::uint8_t* stored = last_[channel].data();
    const std::uint8_t note = stored[1] / 2;
    if (stored[0] > kSampleCount || stored[1] % 2 != 0 || note > kNoteCount ||
        stored[2] > kHighestEffect) {
      return false;
    }
    const CellBytes decoded =
        encode_cell(note == 0 ? 0 : note_period(note), stored[0], stored[2], stored[3]);
    std::memcpy(cell, decoded.data(), kCellSize);
    return true;
  }

 private:
  std::span<const std::uint8_t> file_;
  std::uint64_t at_;
  std::array<std::array<std::uint8_t, kCellSize>, kChannelCount> last_{};
  std::array<unsigned, kChannelCount> repeats_{};
  std::size_t last_channel_ = 0;
};

}  // namespace

bool is_pha_packer(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  PhaSong song;
  return read_song(front, file_size, song);
}

bool rebuild_pha_packer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& bytes) {
  PhaSong song;
  if (!read_song(file, file.size(), song)) {
    return false;
  }
  const std::uint32_t lowest = *std::min_element(song.addresses.begin(), song.addresses.end());
  const std::uint32_t highest = *std::max_element(song.addresses.begin(), song.addresses.end());
  std::size_t length = kOrderCount;
  while (length > 1 && song.addresses[length - 1] == lowest) {
    --length;
  }
  RebuiltSong module;
  const std::vector<std::uint32_t> patterns = number_patterns(
      std::span<const std::uint32_t>(song.addresses.data(), length), song.header);
  module.header = song.header;
  module.header.restart = 0x7F;
  module.patterns.assign(patterns.size() * kPatternSize, 0);

  CellReader reader(file, lowest);
  std::array<std::uint8_t, kPatternSize> pattern{};
  std::vector<bool> found_patterns(patterns.size());
  for (;;) {
    const std::uint64_t start = reader.at();
    if (start > highest) {
      return false;  // an address inside a pattern
    }
    for (std::size_t at = 0; at < kPatternSize; at += kCellSize) {
      if (!reader.next(at / kCellSize % kChannelCount, pattern.data() + at)) {
        return false;
      }
    }
    const auto found = std::find(patterns.begin(), patterns.end(), start);
    if (found != patterns.end()) {
      found_patterns[static_cast<std::size_t>(found - patterns.begin())] = true;
      std::copy(pattern.begin(), pattern.end(),
                module.patterns.begin() +
                    static_cast<std::ptrdiff_t>((found - patterns.begin()) * kPatternSize));
    }
    if (start == highest) {
      break;
    }
  }
  if (std::find(found_patterns.begin(), found_patterns.end(), false) != found_patterns.end() ||
      !copy_sample_data(file, kSamplesAt, module)) {
    return false;
  }
  bytes = assemble_module(module);
  return true;
}

}  // namespace qvl
