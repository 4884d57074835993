#include "packers/xann_packer.h"

#include <algorithm>

#include "packers/packed_bytes.h"
#include "protracker/cell.h"
#include "protracker/layout.h"
#include "protracker/periods.h"

namespace qvl {
namespace {

constexpr std::size_t kRecordsAt = 518;
constexpr std::size_t kRecordSize = 16;
constexpr std::size_t kPatternsAt = 1084;

// How a code's parameter becomes ProTracker's.
enum class Parameter {
  kept,
  swapped,  // its nibbles the other way round (the slides up)
  filter,   // the filter's, which is always off
  extended, // the low nibble, under an extended effect's number
};

struct EffectCode {
  std::uint8_t code;
  std::uint8_t effect;
  Parameter parameter;
  std::uint8_t extended = 0;  // the extended effect's number, in the high nibble
};

// The codes that the packer writes, as the public notes list them. Codes
// not listed are effects it does not keep; they are played as none.
constexpr EffectCode kEffectCodes[] = {
    {0x00, 0x0, Parameter::kept},           {0x04, 0x0, Parameter::kept},
    {0x08, 0x1, Parameter::kept},           {0x0C, 0x2, Parameter::kept},
    {0x10, 0x3, Parameter::kept},           {0x14, 0x3, Parameter::kept},
    {0x18, 0x4, Parameter::kept},           {0x1C, 0x4, Parameter::kept},
    {0x24, 0x5, Parameter::kept},           {0x28, 0x6, Parameter::swapped},
    {0x2C, 0x6, Parameter::kept},           {0x38, 0x9, Parameter::kept},
    {0x3C, 0xA, Parameter::swapped},        {0x40, 0xA, Parameter::kept},
    {0x44, 0xB, Parameter::kept},           {0x48, 0xC, Parameter::kept},
    {0x4C, 0xD, Parameter::kept},           {0x50, 0xF, Parameter::kept},
    {0x58, 0xE, Parameter::filter},         {0x5C, 0xE, Parameter::extended, 0x10},
    {0x60, 0xE, Parameter::extended, 0x20}, {0x84, 0xE, Parameter::extended, 0x90},
    {0x88, 0xE, Parameter::extended, 0xA0}, {0x8C, 0xE, Parameter::extended, 0xB0},
    {0x94, 0xE, Parameter::extended, 0xD0}, {0x98, 0xE, Parameter::extended, 0xE0},
};

struct StoredSong {
  SourceHeader header;
  std::size_t pattern_count = 0;
};

bool read_song(std::span<const std::uint8_t> front, StoredSong& song) {
  if (front.size() < kPatternsAt) {
    return false;
  }
  song = StoredSong{};
  std::size_t length = 0;
  while (length < kOrderCount && decode_be32(front.data() + 4 * length) != 0) {
    ++length;
  }
  if (length == 0) {
    return false;
  }
  for (std::size_t i = length; i < kOrderCount; ++i) {
    if (decode_be32(front.data() + 4 * i) != 0) {
      return false;  // a position behind the end
    }
  }
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint32_t offset = decode_be32(front.data() + 4 * i);
    if (offset < kPatternsAt || (offset - kPatternsAt) % kPatternSize != 0 ||
        (offset - kPatternsAt) / kPatternSize >= kOrderCount) {
      return false;  // an offset no pattern has
    }
    song.header.orders[i] = static_cast<std::uint8_t>((offset - kPatternsAt) / kPatternSize);
  }
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const std::uint8_t* record = front.data() + kRecordsAt + i * kRecordSize;
    SampleHeader& sample = song.header.samples[i];
    sample.finetune = record[0];
    sample.volume = record[1];
    const std::uint32_t loop_at = decode_be32(record + 2);
    const std::uint16_t loop_words = decode_be16(record + 6);
    const std::uint32_t sample_at = decode_be32(record + 8);
    sample.length = 2U * decode_be16(record + 12);
    sample.loop_length = 2U * (loop_words == 0 ? 1U : loop_words);
    if (loop_at < sample_at || (loop_at - sample_at) % 2 != 0 ||
        loop_at - sample_at > sample.length) {
      return false;
    }
    sample.loop_start = loop_at - sample_at;
    if (!is_plausible_sample(sample) ||
        std::uint64_t{sample.loop_start} + sample.loop_length > sample.length + 2U) {
      return false;
    }
  }
  song.header.song_length = static_cast<std::uint8_t>(length);
  song.header.restart = 0x7F;
  song.pattern_count = find_highest_stored_pattern(song.header.orders) + 1U;
  return total_sample_length(song.header) > 2;
}

// The cell at in, as ProTracker's; false where it holds what the packer
// never writes.
bool read_cell(const std::uint8_t* in, std::uint8_t* out) {
  const std::uint8_t note = in[1] >> 1;
  if ((in[0] & 0x07) != 0 || (in[1] & 1) != 0 || note > kNoteCount) {
    return false;
  }
  std::uint8_t effect = 0;
  std::uint8_t parameter = 0;
  const auto* known = std::find_if(std::begin(kEffectCodes), std::end(kEffectCodes),
                                   [&](const EffectCode& code) { return code.code == in[2]; });
  if (known != std::end(kEffectCodes)) {
    effect = known->effect;
    switch (known->parameter) {
      case Parameter::kept:
        parameter = in[3];
        break;
      case Parameter::swapped:
        parameter = static_cast<std::uint8_t>((in[3] << 4) | (in[3] >> 4));
        break;
      case Parameter::filter:
        parameter = 0x01;
        break;
      case Parameter::extended:
        parameter = static_cast<std::uint8_t>(known->extended | (in[3] & 0x0F));
        break;
    }
  }
  const CellBytes cell =
      encode_cell(note == 0 ? 0 : note_period(note), in[0] >> 3, effect, parameter);
  std::copy(cell.begin(), cell.end(), out);
  return true;
}

}  // namespace

bool is_xann_packer(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  StoredSong song;
  if (!read_song(front, song) ||
      kPatternsAt + song.pattern_count * kPatternSize >= file_size) {
    return false;
  }
  // The first pattern's cells read, where front holds them.
  std::array<std::uint8_t, kCellSize> cell{};
  const std::size_t end = std::min(front.size(), kPatternsAt + kPatternSize);
  for (std::size_t at = kPatternsAt; at + kCellSize <= end; at += kCellSize) {
    if (!read_cell(front.data() + at, cell.data())) {
      return false;
    }
  }
  return true;
}

bool rebuild_xann_packer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  StoredSong song;
  if (!read_song(file, song) || !packed::has_bytes(file, kPatternsAt, song.pattern_count * kPatternSize)) {
    return false;
  }
  RebuiltModule rebuilt;
  rebuilt.header = song.header;
  rebuilt.patterns.resize(song.pattern_count * kPatternSize);
  for (std::size_t at = 0; at < rebuilt.patterns.size(); at += kCellSize) {
    if (!read_cell(file.data() + kPatternsAt + at, rebuilt.patterns.data() + at)) {
      return false;
    }
  }
  if (!copy_sample_data(file, kPatternsAt + song.pattern_count * kPatternSize, rebuilt)) {
    return false;
  }
  module = assemble_module(rebuilt);
  return true;
}

}  // namespace qvl
