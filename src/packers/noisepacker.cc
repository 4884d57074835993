#include "packers/noisepacker.h"

#include <algorithm>
#include <array>

#include "packers/packed_bytes.h"
#include "packers/packed_fields.h"
#include "packers/rebuilt_module.h"
#include "protracker/cell.h"

namespace qvl {
namespace noisepacker {
namespace {

constexpr std::uint8_t kArpeggio = 0x00;
constexpr std::uint8_t kStoredArpeggio = 0x08;
constexpr std::uint8_t kVolumeSlide = 0x0A;
constexpr std::uint8_t kStoredVolumeSlide = 0x07;
constexpr std::uint8_t kPortamentoSlide = 0x05;
constexpr std::uint8_t kVibratoSlide = 0x06;
constexpr std::uint8_t kFilter = 0x0E;
constexpr std::uint8_t kStoredFilterOff = 0x02;

// A position jump stores the offset in the order list of the position
// before its target: the player moves on by one position (2 bytes) after it.
constexpr std::uint8_t kJumpBias = 2;

}  // namespace

StoredEffect encode_effect(Version version, std::uint8_t effect, std::uint8_t parameter) {
  switch (effect) {
    case kArpeggio:
      return {parameter != 0 && version != Version::one ? kStoredArpeggio : kArpeggio, parameter};
    case kVolumeSlide:
      return {kStoredVolumeSlide, packed::encode_signed_slide(parameter)};
    case kPortamentoSlide:
    case kVibratoSlide:
      return {effect, packed::encode_signed_slide(parameter)};
    case packed::kPositionJump:
      return {effect, static_cast<std::uint8_t>(2 * parameter - kJumpBias)};
    case kFilter:
      // The player writes the parameter into the filter's control bit.
      if ((parameter & 0xF0) == 0) {
        return {effect, (parameter & 0x0F) != 0 ? kStoredFilterOff : std::uint8_t{0}};
      }
      return {effect, parameter};
    default:
      return {effect, parameter};
  }
}

StoredEffect decode_effect(std::uint8_t effect, std::uint8_t parameter) {
  switch (effect) {
    case kStoredArpeggio:
      return {kArpeggio, parameter};
    case kStoredVolumeSlide:
      return {kVolumeSlide, packed::decode_signed_slide(parameter)};
    case kPortamentoSlide:
    case kVibratoSlide:
      return {effect, packed::decode_signed_slide(parameter)};
    case packed::kPositionJump:
      return {effect, static_cast<std::uint8_t>(((parameter + kJumpBias) & 0xFF) / 2)};
    case packed::kPatternBreak:
      return {effect, 0};  // the player always breaks to the next pattern's first row
    case kFilter:
      if ((parameter & 0xF0) == 0) {
        return {effect, (parameter & 0x0F) != 0 ? std::uint8_t{1} : std::uint8_t{0}};
      }
      return {effect, parameter};
    default:
      return {effect, parameter};
  }
}

namespace {

using packed::be16;
using packed::Bytes;
using packed::has_bytes;

struct Layout {
  std::size_t samples = 0;
  std::size_t patterns = 0;  // those the order list names: 0 to its highest
  std::size_t track_table = 0;
  std::size_t track_data = 0;
  std::size_t track_data_size = 0;
  std::size_t sample_data = 0;
};

// A sample's 16 bytes. The two 32-bit fields (version 3 puts the finetune
// and volume before the first) are the player's own pointers, zero in files.
SampleHeader read_sample(Version version, const std::uint8_t* stored, bool& plausible) {
  const bool three = version == Version::three;
  const std::uint16_t length = decode_be16(stored + (three ? 6 : 4));
  const std::uint8_t finetune = stored[three ? 0 : 6];
  const std::uint8_t volume = stored[three ? 1 : 7];
  const std::uint16_t loop_length = decode_be16(stored + 12);
  std::uint16_t loop_start = decode_be16(stored + 14);
  if (version == Version::one) {
    loop_start /= 2;
  }
  plausible = packed::plausible_sample(length, finetune, volume) &&
              packed::loop_inside(length, loop_start, loop_length);
  return packed::word_sample(length, finetune, volume, loop_start, loop_length);
}

bool read_header(Version version, Bytes front, SourceHeader& header, Layout& layout) {
  if (!has_bytes(front, 0, kHeaderSize)) {
    return false;
  }
  const std::uint16_t tagged = be16(front, 0);
  layout.samples = (tagged >> 4) & 0xFF;
  const std::uint16_t order_bytes = be16(front, 2);
  const std::uint16_t table_bytes = be16(front, 4);
  layout.track_data_size = be16(front, 6);
  if ((tagged & 0xF00F) != kSampleCountTag || layout.samples == 0 ||
      layout.samples > kSampleCount || order_bytes == 0 || order_bytes % 2 != 0 ||
      order_bytes / 2 >= kOrderCount || table_bytes == 0 || table_bytes % 8 != 0 ||
      layout.track_data_size == 0) {
    return false;
  }
  const std::size_t orders_at = kHeaderSize + layout.samples * kSampleSize + 4;
  if (!has_bytes(front, orders_at, order_bytes) ||
      be16(front, orders_at - 4) != order_bytes) {
    return false;
  }
  header = SourceHeader{};
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    header.samples[i].loop_length = 2;
  }
  for (std::size_t i = 0; i < layout.samples; ++i) {
    bool plausible = false;
    header.samples[i] = read_sample(version, front.data() + kHeaderSize + i * kSampleSize, plausible);
    if (!plausible) {
      return false;
    }
  }
  header.song_length = static_cast<std::uint8_t>(order_bytes / 2);
  // The word before the order list: where the song starts again, in bytes.
  const std::uint16_t restart = be16(front, orders_at - 2) / 2;
  header.restart = restart < header.song_length ? static_cast<std::uint8_t>(restart)
                                                 : std::uint8_t{kOrderCount - 1};
  const std::size_t table_patterns = table_bytes / 8U;
  for (std::size_t i = 0; i < header.song_length; ++i) {
    const std::uint16_t stored = be16(front, orders_at + 2 * i);
    if (stored % kPatternNumberUnit != 0 || stored / kPatternNumberUnit >= table_patterns) {
      return false;
    }
    header.orders[i] = static_cast<std::uint8_t>(stored / kPatternNumberUnit);
  }
  layout.patterns = *std::max_element(header.orders.begin(), header.orders.end()) + 1U;
  layout.track_table = orders_at + order_bytes;
  layout.track_data = layout.track_table + table_bytes;
  layout.sample_data = layout.track_data + layout.track_data_size;
  if (!has_bytes(front, layout.track_table, layout.patterns * 8U)) {
    return false;
  }
  const std::size_t shortest_track = version == Version::three ? 1 : kFullTrackSize;
  for (std::size_t i = 0; i < layout.patterns * kChannelCount; ++i) {
    if (be16(front, layout.track_table + 2 * i) + shortest_track > layout.track_data_size) {
      return false;
    }
  }
  return true;
}

enum class Track { whole, cut, invalid };

// Reads the track at offset into column channel of pattern, or checks it
// alone when patterns is empty. Invalid when a cell is not one the layout
// writes; cut when the track runs past the bytes in hand.
Track read_track(Version version, Bytes track_data, std::size_t offset, std::size_t samples,
                 std::span<std::uint8_t> patterns, std::size_t pattern, unsigned channel) {
  std::size_t at = offset;
  for (unsigned row = 0; row < kRowCount;) {
    if (!has_bytes(track_data, at, 1)) {
      return Track::cut;
    }
    const std::uint8_t first = track_data[at];
    if (version == Version::three && first >= 0x80) {
      if (first < kLongestSkip) {
        return Track::invalid;
      }
      row += 0x100U - first;
      ++at;
      continue;
    }
    if (!has_bytes(track_data, at, kCellSize)) {
      return Track::cut;
    }
    const std::uint8_t second = track_data[at + 1];
    const auto sample = static_cast<std::uint8_t>(((first & 0x01) << 4) | (second >> 4));
    std::uint16_t period = 0;
    if (!packed::note_to_period(first >> 1, period) || sample > samples ||
        (version == Version::two && (second & 0x0F) == 0 && track_data[at + 2] != 0)) {
      return Track::invalid;
    }
    const StoredEffect effect = decode_effect(second & 0x0F, track_data[at + 2]);
    if (!patterns.empty()) {
      packed::put_rebuilt_cell(patterns, pattern, row, channel,
                               encode_cell(period, sample, effect.effect, effect.parameter));
    }
    at += kCellSize;
    ++row;
    // Version 3 stores nothing of a track after the row that ends the
    // pattern: the rows behind it never play.
    if (version == Version::three &&
        (effect.effect == packed::kPatternBreak || effect.effect == packed::kPositionJump)) {
      break;
    }
  }
  return Track::whole;
}

// The tracks, as far as the bytes in hand hold them, must be ones the layout
// writes. Version 1 differs from version 2 in its units only; it alone
// stores arpeggios as effect 0, so a version 2 track holds no effect 0 with
// a parameter.
bool matches(Version version, Bytes front) {
  SourceHeader header;
  Layout layout;
  if (!read_header(version, front, header, layout)) {
    return false;
  }
  const Bytes in_hand = front.subspan(std::min(front.size(), layout.track_data));
  const Bytes track_data = in_hand.first(std::min(in_hand.size(), layout.track_data_size));
  for (std::size_t i = 0; i < layout.patterns * kChannelCount; ++i) {
    const std::size_t offset = be16(front, layout.track_table + 2 * i);
    if (read_track(version, track_data, offset, layout.samples, {}, 0, 0) == Track::invalid) {
      return false;
    }
  }
  return true;
}

bool rebuild(Version version, Bytes file, std::vector<std::uint8_t>& module) {
  RebuiltModule rebuilt;
  Layout layout;
  if (!read_header(version, file, rebuilt.header, layout) ||
      !has_bytes(file, layout.track_data, layout.track_data_size)) {
    return false;
  }
  rebuilt.patterns.resize(layout.patterns * kPatternSize);
  const Bytes track_data = file.subspan(layout.track_data, layout.track_data_size);
  for (std::size_t pattern = 0; pattern < layout.patterns; ++pattern) {
    for (unsigned stored = 0; stored < kChannelCount; ++stored) {
      const std::size_t offset =
          be16(file, layout.track_table + 2 * (pattern * kChannelCount + stored));
      const auto channel = static_cast<unsigned>(kChannelCount - 1 - stored);
      if (read_track(version, track_data, offset, kSampleCount, rebuilt.patterns, pattern,
                     channel) != Track::whole) {
        return false;
      }
    }
  }
  return packed::assemble_with_samples(rebuilt, file, layout.sample_data, module);
}

}  // namespace
}  // namespace noisepacker

bool matches_noisepacker1(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  return noisepacker::matches(noisepacker::Version::one, front);
}
bool rebuild_noisepacker1(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  return noisepacker::rebuild(noisepacker::Version::one, file, module);
}
bool matches_noisepacker2(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  return noisepacker::matches(noisepacker::Version::two, front);
}
bool rebuild_noisepacker2(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  return noisepacker::rebuild(noisepacker::Version::two, file, module);
}
bool matches_noisepacker3(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  return noisepacker::matches(noisepacker::Version::three, front);
}
bool rebuild_noisepacker3(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  return noisepacker::rebuild(noisepacker::Version::three, file, module);
}

}  // namespace qvl
