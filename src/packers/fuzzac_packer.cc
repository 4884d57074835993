#include "packers/fuzzac_packer.h"

#include <algorithm>
#include <cstring>

#include "packers/packed_bytes.h"
#include "packers/pattern_order.h"
#include "protracker/layout.h"

namespace qvl {
namespace {

constexpr std::uint8_t kMark[] = {'M', '1', '.', '0'};
constexpr std::size_t kRecordsAt = 6;
constexpr std::size_t kRecordSize = 68;
constexpr std::size_t kLengthAt = kRecordsAt + kSampleCount * kRecordSize;  // 2114
constexpr std::size_t kListsAt = kLengthAt + 4;                             // 2118
constexpr std::size_t kEntrySize = 4;
constexpr std::size_t kTrackSize = kRowCount * kCellSize;
constexpr std::size_t kEndMarkSize = 4;  // "SEnd"

static_assert(kListsAt == 2118);

}  // namespace

bool is_fuzzac_packer(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  return front.size() >= sizeof kMark && std::memcmp(front.data(), kMark, sizeof kMark) == 0;
}

bool rebuild_fuzzac_packer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  if (!is_fuzzac_packer(file, file.size()) || !packed::has_bytes(file, 0, kListsAt)) {
    return false;
  }
  RebuiltModule rebuilt;
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const std::uint8_t* record = file.data() + kRecordsAt + i * kRecordSize;
    SampleHeader& sample = rebuilt.header.samples[i];
    std::memcpy(sample.name.data(), record, kSampleNameSize);
    sample.length = 2U * decode_be16(record + 60);
    sample.loop_start = 2U * decode_be16(record + 62);
    const std::uint16_t loop_words = decode_be16(record + 64);
    sample.loop_length = 2U * (loop_words == 0 ? 1U : loop_words);
    sample.finetune = record[66];
    sample.volume = record[67];
    if (!is_plausible_sample(sample)) {
      return false;
    }
  }
  const std::size_t length = file[kLengthAt];
  const std::size_t track_count = file[kLengthAt + 1];
  const std::size_t tracks_at = kListsAt + length * kChannelCount * kEntrySize;
  if (length == 0 || length > kOrderCount || track_count == 0 ||
      !packed::has_bytes(file, tracks_at, track_count * kTrackSize + kEndMarkSize)) {
    return false;
  }
  std::vector<TrackSet> positions(length);
  for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
    for (std::size_t position = 0; position < length; ++position) {
      const std::uint8_t track = file[kListsAt + (channel * length + position) * kEntrySize];
      if (track >= track_count) {
        return false;
      }
      positions[position][channel] = track;
    }
  }
  rebuilt.header.restart = 0x7F;
  const auto cell_at = [&](std::uint8_t track, std::size_t row, std::uint8_t* cell) {
    const std::uint8_t* from = file.data() + tracks_at + track * kTrackSize + row * kCellSize;
    if ((from[0] & 0xF0) > 0x10) {
      return false;  // no sample above 31
    }
    std::copy_n(from, kCellSize, cell);
    return true;
  };
  if (!rebuild_track_patterns(std::span<const TrackSet>(positions), cell_at, rebuilt) ||
      !copy_sample_data(file, tracks_at + track_count * kTrackSize + kEndMarkSize, rebuilt)) {
    return false;
  }
  module = assemble_module(rebuilt);
  return true;
}

}  // namespace qvl
