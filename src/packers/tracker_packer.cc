#include "packers/tracker_packer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "packers/packed_bytes.h"
#include "packers/packed_fields.h"
#include "packers/rebuilt_module.h"
#include "protracker/cell.h"

namespace qvl {
namespace tracker_packer {
namespace {

constexpr std::uint8_t kArpeggio = 0x00;
constexpr std::uint8_t kStoredArpeggio = 0x08;
constexpr std::uint8_t kVolumeSlide = 0x0A;
constexpr std::uint8_t kPortamentoSlide = 0x05;
constexpr std::uint8_t kVibratoSlide = 0x06;

constexpr std::array<std::uint8_t, 4> kVersion1Tag = {'M', 'E', 'X', 'X'};
constexpr std::array<std::uint8_t, 8> kVersion2Tag = {'M', 'E', 'X', 'X', '_', 'T', 'P', '2'};
constexpr std::array<std::uint8_t, 8> kVersion3Tag = {'C', 'P', 'L', 'X', '_', 'T', 'P', '3'};

}  // namespace

StoredEffect encode_effect(std::uint8_t effect, std::uint8_t parameter) {
  switch (effect) {
    case kArpeggio:
      return {parameter != 0 ? kStoredArpeggio : kArpeggio, parameter};
    case kVolumeSlide:
    case kPortamentoSlide:
    case kVibratoSlide:
      return {effect, packed::encode_signed_slide(parameter)};
    default:
      return {effect, parameter};
  }
}

StoredEffect decode_effect(std::uint8_t effect, std::uint8_t parameter) {
  switch (effect) {
    case kStoredArpeggio:
      return {kArpeggio, parameter};
    case kVolumeSlide:
    case kPortamentoSlide:
    case kVibratoSlide:
      return {effect, packed::decode_signed_slide(parameter)};
    default:
      return {effect, parameter};
  }
}

namespace {

using packed::be16;
using packed::be32;
using packed::Bytes;
using packed::has_bytes;

void empty_samples(SourceHeader& header) {
  for (SampleHeader& sample : header.samples) {
    sample.loop_length = 2;
  }
}

void read_title(Bytes front, SourceHeader& header) {
  std::memcpy(header.title.data(), front.data() + kTitleAt, kTitleSize);
}

// Fills sample i from 8 stored bytes: finetune, volume, length, loop start,
// loop length.
bool read_sample(Bytes front, std::size_t at, SampleHeader& sample) {
  const std::uint16_t length = be16(front, at + 2);
  const std::uint16_t loop_start = be16(front, at + 4);
  const std::uint16_t loop_length = be16(front, at + 6);
  sample = packed::word_sample(length, front[at], front[at + 1], loop_start, loop_length);
  return packed::plausible_sample(length, front[at], front[at + 1]);
}

// One cell of a version 1 pattern at at, into cell; at moves past it.
bool read_version1_cell(Bytes pattern_data, std::size_t& at, CellBytes& cell) {
  if (!has_bytes(pattern_data, at, 1)) {
    return false;
  }
  const std::uint8_t first = pattern_data[at];
  if (first == kEmptyCell) {
    cell = {};
    ++at;
    return true;
  }
  if ((first & 0xC0) == kEffectOnly) {
    if (!has_bytes(pattern_data, at, 2)) {
      return false;
    }
    cell = encode_cell(0, 0, (first >> effect_only_shift(Version::one)) & 0x0F,
                       pattern_data[at + 1]);
    at += 2;
    return true;
  }
  std::uint16_t period = 0;
  if ((first & 0x80) != 0 || !has_bytes(pattern_data, at, 3) ||
      !packed::note_to_period(first >> 1, period)) {
    return false;
  }
  const std::uint8_t second = pattern_data[at + 1];
  cell = encode_cell(period, static_cast<std::uint8_t>(((first & 0x01) << 4) | (second >> 4)),
                     second & 0x0F, pattern_data[at + 2]);
  at += 3;
  return true;
}

struct Version1Layout {
  std::uint32_t sample_data = 0;
  std::uint32_t lowest_address = 0;
  std::size_t positions = 0;
};

bool version1_header(Bytes front, SourceHeader& header, Version1Layout& layout) {
  if (!has_bytes(front, 0, kVersion1Patterns) ||
      !std::equal(kVersion1Tag.begin(), kVersion1Tag.end(), front.begin())) {
    return false;
  }
  header = SourceHeader{};
  read_title(front, header);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    if (!read_sample(front, kVersion1Samples + i * kSampleSize, header.samples[i])) {
      return false;
    }
    if (header.samples[i].length == 0) {
      header.samples[i].loop_length = 2;
    }
  }
  layout.positions = be16(front, kVersion1SongLength) + 1U;
  layout.sample_data = be32(front, kVersion1SampleData);
  if (layout.positions > kOrderCount || layout.sample_data < kVersion1Patterns) {
    return false;
  }
  header.song_length = static_cast<std::uint8_t>(layout.positions);
  header.restart = kOrderCount - 1;
  layout.lowest_address = be32(front, kVersion1Addresses);
  for (std::size_t i = 0; i < layout.positions; ++i) {
    layout.lowest_address = std::min(layout.lowest_address, be32(front, kVersion1Addresses + 4 * i));
  }
  for (std::size_t i = 0; i < layout.positions; ++i) {
    const std::uint64_t at =
        kVersion1Patterns + std::uint64_t{be32(front, kVersion1Addresses + 4 * i)} -
        layout.lowest_address;
    if (at >= layout.sample_data) {
      return false;
    }
  }
  return true;
}

// The tags decide; whatever else is wrong makes the file a damaged one.
template <std::size_t size>
bool has_tag(Bytes front, const std::array<std::uint8_t, size>& tag) {
  return front.size() >= size && std::equal(tag.begin(), tag.end(), front.begin());
}

bool rebuild_version1(Bytes file, std::vector<std::uint8_t>& module) {
  RebuiltModule rebuilt;
  Version1Layout layout;
  if (!version1_header(file, rebuilt.header, layout)) {
    return false;
  }
  // Patterns are numbered in the order the song first plays them.
  std::vector<std::uint32_t> addresses;
  const Bytes pattern_data = file.first(std::min<std::size_t>(file.size(), layout.sample_data));
  for (std::size_t i = 0; i < layout.positions; ++i) {
    const std::uint32_t address = be32(file, kVersion1Addresses + 4 * i);
    const auto known = std::find(addresses.begin(), addresses.end(), address);
    rebuilt.header.orders[i] = static_cast<std::uint8_t>(known - addresses.begin());
    if (known != addresses.end()) {
      continue;
    }
    addresses.push_back(address);
    std::size_t at = kVersion1Patterns + (address - layout.lowest_address);
    const std::size_t pattern = addresses.size() - 1;
    rebuilt.patterns.resize(addresses.size() * kPatternSize);
    for (std::size_t cell = 0; cell < kCellsPerPattern; ++cell) {
      CellBytes bytes;
      if (!read_version1_cell(pattern_data, at, bytes)) {
        return false;
      }
      std::copy(bytes.begin(), bytes.end(),
                rebuilt.patterns.begin() + pattern * kPatternSize + cell * kCellSize);
    }
  }
  return packed::assemble_with_samples(rebuilt, file, layout.sample_data, module);
}

// Versions 2 and 3.
struct TrackLayout {
  std::size_t patterns = 0;
  std::size_t track_table = 0;
  std::size_t track_data = 0;
  std::size_t track_data_size = 0;
};

bool track_header(Version version, Bytes front, SourceHeader& header, TrackLayout& layout) {
  const auto& tag = version == Version::two ? kVersion2Tag : kVersion3Tag;
  if (!has_bytes(front, 0, kSamples) || !std::equal(tag.begin(), tag.end(), front.begin())) {
    return false;
  }
  const std::uint16_t sample_bytes = be16(front, kSampleCountField);
  const std::size_t samples = sample_bytes / kSampleSize;
  if (sample_bytes == 0 || sample_bytes % kSampleSize != 0 || samples > kSampleCount) {
    return false;
  }
  const std::size_t song_length_at = kSamples + sample_bytes;
  if (!has_bytes(front, song_length_at, 2)) {
    return false;
  }
  header = SourceHeader{};
  empty_samples(header);
  read_title(front, header);
  for (std::size_t i = 0; i < samples; ++i) {
    if (!read_sample(front, kSamples + i * kSampleSize, header.samples[i])) {
      return false;
    }
  }
  const std::uint16_t positions = be16(front, song_length_at);
  const std::size_t orders_at = song_length_at + 2;
  if (positions == 0 || positions >= kOrderCount || !has_bytes(front, orders_at, 2U * positions)) {
    return false;
  }
  header.song_length = static_cast<std::uint8_t>(positions);
  header.restart = kOrderCount - 1;
  for (std::size_t i = 0; i < positions; ++i) {
    const std::uint16_t stored = be16(front, orders_at + 2 * i);
    if (stored % kPatternNumberUnit != 0 || stored / kPatternNumberUnit >= kOrderCount) {
      return false;
    }
    header.orders[i] = static_cast<std::uint8_t>(stored / kPatternNumberUnit);
  }
  layout.patterns = *std::max_element(header.orders.begin(), header.orders.end()) + 1U;
  layout.track_table = orders_at + 2U * positions;
  const std::size_t size_at = layout.track_table + layout.patterns * kChannelCount * 2;
  if (!has_bytes(front, size_at, 2)) {
    return false;
  }
  layout.track_data_size = be16(front, size_at);
  layout.track_data = size_at + 2;
  for (std::size_t i = 0; i < layout.patterns * kChannelCount; ++i) {
    if (be16(front, layout.track_table + 2 * i) >= layout.track_data_size) {
      return false;
    }
  }
  return true;
}

// Reads one track at offset into column channel of pattern.
bool read_track(Version version, Bytes track_data, std::size_t at,
                std::span<std::uint8_t> patterns, std::size_t pattern, unsigned channel) {
  for (unsigned row = 0; row < kRowCount;) {
    if (!has_bytes(track_data, at, 1)) {
      return false;
    }
    const std::uint8_t first = track_data[at];
    if (first >= kSkipRows) {
      row += 0x100U - first;
      ++at;
      continue;
    }
    if ((first & 0xC0) == kEffectOnly) {
      if (!has_bytes(track_data, at, 2)) {
        return false;
      }
      const StoredEffect effect =
          decode_effect((first >> effect_only_shift(version)) & 0x0F, track_data[at + 1]);
      packed::put_rebuilt_cell(patterns, pattern, row, channel,
                               encode_cell(0, 0, effect.effect, effect.parameter));
      at += 2;
      ++row;
      continue;
    }
    std::uint16_t period = 0;
    if (!has_bytes(track_data, at, 2) ||
        !packed::note_to_period(stored_note(version, first), period)) {
      return false;
    }
    const std::uint8_t second = track_data[at + 1];
    const auto sample =
        static_cast<std::uint8_t>((stored_high_sample(version, first) ? 0x10 : 0) | (second >> 4));
    StoredEffect effect{0, 0};
    at += 2;
    if ((second & 0x0F) != 0) {
      if (!has_bytes(track_data, at, 1)) {
        return false;
      }
      effect = decode_effect(second & 0x0F, track_data[at]);
      ++at;
    }
    packed::put_rebuilt_cell(patterns, pattern, row, channel,
                             encode_cell(period, sample, effect.effect, effect.parameter));
    ++row;
  }
  return true;
}

bool rebuild_tracks(Version version, Bytes file, std::vector<std::uint8_t>& module) {
  RebuiltModule rebuilt;
  TrackLayout layout;
  if (!track_header(version, file, rebuilt.header, layout) ||
      !has_bytes(file, layout.track_data, layout.track_data_size)) {
    return false;
  }
  rebuilt.patterns.resize(layout.patterns * kPatternSize);
  const Bytes track_data = file.subspan(layout.track_data, layout.track_data_size);
  for (std::size_t pattern = 0; pattern < layout.patterns; ++pattern) {
    for (unsigned channel = 0; channel < kChannelCount; ++channel) {
      const std::size_t offset =
          be16(file, layout.track_table + 2 * (pattern * kChannelCount + channel));
      if (!read_track(version, track_data, offset, rebuilt.patterns, pattern, channel)) {
        return false;
      }
    }
  }
  return packed::assemble_with_samples(rebuilt, file, layout.track_data + layout.track_data_size, module);
}

}  // namespace
}  // namespace tracker_packer

using tracker_packer::Version;

bool matches_tracker_packer1(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  return tracker_packer::has_tag(front, tracker_packer::kVersion1Tag);
}
bool rebuild_tracker_packer1(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  return tracker_packer::rebuild_version1(file, module);
}
bool matches_tracker_packer2(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  return tracker_packer::has_tag(front, tracker_packer::kVersion2Tag);
}
bool rebuild_tracker_packer2(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  return tracker_packer::rebuild_tracks(Version::two, file, module);
}
bool matches_tracker_packer3(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  return tracker_packer::has_tag(front, tracker_packer::kVersion3Tag);
}
bool rebuild_tracker_packer3(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  return tracker_packer::rebuild_tracks(Version::three, file, module);
}

}  // namespace qvl
