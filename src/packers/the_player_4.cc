#include "packers/the_player_4.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "io/byte_order.h"
#include "packers/rebuilt_module.h"
#include "protracker/cell.h"
#include "protracker/periods.h"

namespace qvl {
namespace {

constexpr std::size_t kMarkSize = 4;
constexpr std::size_t kHeaderSize = 20;
constexpr std::size_t kSampleEntrySize = 16;
constexpr std::size_t kItemSize = 4;
constexpr std::size_t kTrackPointersSize = kChannelCount * 2;
constexpr std::size_t kOffsetBias = 4;  // track offsets count from behind the mark
constexpr unsigned kMostPositions = 127;
constexpr std::uint16_t kFinetuneStep = 74;  // the bytes of one finetune's period table
constexpr std::uint8_t kReference = 0x80;

enum class Version { v40a, v40b, v41a };

std::optional<Version> version_of(std::span<const std::uint8_t> file) {
  if (file.size() < kMarkSize) {
    return std::nullopt;
  }
  const std::string_view mark(reinterpret_cast<const char*>(file.data()), kMarkSize);
  if (mark == "P40A") {
    return Version::v40a;
  }
  if (mark == "P40B") {
    return Version::v40b;
  }
  if (mark == "P41A") {
    return Version::v41a;
  }
  return std::nullopt;
}

std::uint32_t decode_be32(const std::uint8_t* bytes) {
  return (static_cast<std::uint32_t>(decode_be16(bytes)) << 16) | decode_be16(bytes + 2);
}

// A cell from an item's first three bytes, with ProTracker's effects: the
// replay routine keeps an arpeggio as effect 8, and a volume slide up as a
// byte with its top bit set and the amount in its low nibble.
std::optional<CellBytes> cell_of(const std::uint8_t* item, unsigned samples) {
  const std::uint8_t note = (item[0] & 0x7F) >> 1;
  const auto sample = static_cast<std::uint8_t>(((item[0] & 0x01) << 4) | (item[1] >> 4));
  if (note > kNoteCount || sample > samples) {
    return std::nullopt;
  }
  std::uint8_t effect = item[1] & 0x0F;
  std::uint8_t parameter = item[2];
  if (effect == 0x8) {
    effect = 0x0;
  } else if ((effect == 0x5 || effect == 0x6 || effect == 0xA) && parameter > 0x7F) {
    parameter = static_cast<std::uint8_t>(parameter << 4);
  }
  return encode_cell(note == 0 ? 0 : note_period(note), sample, effect, parameter);
}

// One channel's 64 rows, from the track at start; false when the track
// leaves the file or holds what no track holds.
bool read_track(std::span<const std::uint8_t> file, std::size_t track_data, std::size_t start,
                unsigned samples, std::vector<std::uint8_t>& patterns, std::size_t pattern,
                unsigned channel) {
  unsigned row = 0;
  const auto put = [&](const CellBytes& cell) {
    std::copy(cell.begin(), cell.end(),
              patterns.begin() + static_cast<std::ptrdiff_t>(
                                     pattern * kPatternSize + (row * kChannelCount + channel) * kCellSize));
    ++row;
  };
  // One item: a cell, then its empty rows or its repeats.
  const auto item_at = [&](std::size_t at) {
    if (at > file.size() || file.size() - at < kItemSize) {
      return false;
    }
    const std::uint8_t* item = file.data() + at;
    const std::optional<CellBytes> cell = cell_of(item, samples);
    if (!cell) {
      return false;
    }
    put(*cell);
    const std::uint8_t count = item[3];
    if (count > 0x7F) {
      for (unsigned repeat = 0x100u - count; repeat > 0; --repeat) {
        if (row == kRowCount) {
          return false;
        }
        put(*cell);
      }
    } else {
      row = std::min<unsigned>(kRowCount, row + count);
    }
    return true;
  };
  std::size_t at = start;
  while (row < kRowCount) {
    if (at > file.size() || file.size() - at < kItemSize) {
      return false;
    }
    const std::uint8_t* item = file.data() + at;
    at += kItemSize;
    if (item[0] != kReference) {
      if (!item_at(at - kItemSize)) {
        return false;
      }
      continue;
    }
    // count - 1, and where the run starts in the track data; the run holds
    // cells, not references.
    std::size_t from = track_data + ((static_cast<std::size_t>(item[2]) << 8) | item[3]);
    for (unsigned left = item[1] + 1u; left > 0; --left, from += kItemSize) {
      if (row == kRowCount || from + kItemSize > file.size() || file[from] == kReference ||
          !item_at(from)) {
        return false;
      }
    }
  }
  return true;
}

bool read_the_player_4(std::span<const std::uint8_t> file, RebuiltSong& rebuilt) {
  const std::optional<Version> version = version_of(file);
  if (!version || file.size() < kHeaderSize) {
    return false;
  }
  const unsigned positions = file[5];
  const unsigned samples = file[6];
  const std::size_t track_data = decode_be32(file.data() + 8) + kOffsetBias;
  const std::size_t track_table = decode_be32(file.data() + 12) + kOffsetBias;
  const std::size_t sample_data = decode_be32(file.data() + 16);
  if (positions == 0 || positions > kMostPositions || samples > kSampleCount ||
      track_data >= file.size() || track_table >= file.size() || sample_data > file.size() ||
      kHeaderSize + samples * kSampleEntrySize > file.size()) {
    return false;
  }

  std::vector<std::uint8_t> sample_bytes;
  for (unsigned i = 0; i < samples; ++i) {
    const std::uint8_t* entry = file.data() + kHeaderSize + i * kSampleEntrySize;
    const std::uint32_t start = decode_be32(entry);
    const std::uint32_t length = 2u * decode_be16(entry + 4);
    const std::uint32_t loop_start = decode_be32(entry + 6);
    const std::uint32_t loop_length = 2u * decode_be16(entry + 10);
    const bool finetune_first = *version != Version::v41a;
    const std::uint16_t finetune = decode_be16(entry + (finetune_first ? 12 : 14));
    const std::uint8_t volume = entry[finetune_first ? 15 : 13];
    if (loop_start < start || loop_start - start > length || finetune % kFinetuneStep != 0 ||
        finetune / kFinetuneStep > kHighestFinetune || volume > kHighestVolume ||
        start > file.size() - sample_data || length > file.size() - sample_data - start) {
      return false;
    }
    SampleHeader& sample = rebuilt.header.samples[i];
    sample.length = length;
    sample.finetune = static_cast<std::uint8_t>(finetune / kFinetuneStep);
    sample.volume = volume;
    sample.loop_start = loop_start - start;
    sample.loop_length = std::max<std::uint32_t>(loop_length, 2);
    const auto from = file.begin() + static_cast<std::ptrdiff_t>(sample_data + start);
    rebuilt.sample_data.insert(rebuilt.sample_data.end(), from, from + length);
  }
  for (std::size_t i = samples; i < kSampleCount; ++i) {
    rebuilt.header.samples[i].loop_length = 2;
  }

  if (track_table + positions * kTrackPointersSize > file.size()) {
    return false;
  }
  rebuilt.patterns.assign(positions * kPatternSize, 0);
  for (unsigned position = 0; position < positions; ++position) {
    rebuilt.header.orders[position] = static_cast<std::uint8_t>(position);
    for (unsigned channel = 0; channel < kChannelCount; ++channel) {
      const std::size_t start =
          track_data +
          decode_be16(file.data() + track_table + position * kTrackPointersSize + channel * 2);
      if (!read_track(file, track_data, start, samples, rebuilt.patterns, position, channel)) {
        return false;
      }
    }
  }
  rebuilt.header.song_length = static_cast<std::uint8_t>(positions);
  rebuilt.header.restart = 0x7F;
  return true;
}

// The mark decides: a file with it that does not read is damaged.
bool has_mark(std::span<const std::uint8_t> front, Version version) {
  return version_of(front) == version;
}

}  // namespace

bool is_the_player_40a(std::span<const std::uint8_t> front, std::uint64_t) {
  return has_mark(front, Version::v40a);
}
bool is_the_player_40b(std::span<const std::uint8_t> front, std::uint64_t) {
  return has_mark(front, Version::v40b);
}
bool is_the_player_41a(std::span<const std::uint8_t> front, std::uint64_t) {
  return has_mark(front, Version::v41a);
}

bool rebuild_the_player_4(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  RebuiltSong rebuilt;
  if (!read_the_player_4(file, rebuilt)) {
    return false;
  }
  module = assemble_module(rebuilt);
  return true;
}

}  // namespace qvl
