// Small pieces that the packers' layouts share: bounded reads of a packed
// file's fields, the note numbers (1 to 36) that packers store for table
// periods, and the re-encodings of effect parameters that more than one
// packer uses. Every read is checked against the bytes in hand first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "io/byte_order.h"
#include "protracker/cell.h"
#include "protracker/header.h"
#include "protracker/layout.h"
#include "protracker/periods.h"

namespace qvl::packed {

using Bytes = std::span<const std::uint8_t>;

// Whether bytes [offset, offset + count) lie inside bytes, without
// overflowing on large values read from a damaged file.
constexpr bool has_bytes(Bytes bytes, std::uint64_t offset, std::uint64_t count) {
  return offset <= bytes.size() && count <= bytes.size() - offset;
}

// Callers check has_bytes first.
inline std::uint16_t be16(Bytes bytes, std::size_t offset) {
  return decode_be16(bytes.data() + offset);
}

inline std::uint32_t be32(Bytes bytes, std::size_t offset) {
  return (static_cast<std::uint32_t>(be16(bytes, offset)) << 16) | be16(bytes, offset + 2);
}

// A sample as the packers keep it: lengths in words, no name.
constexpr SampleHeader word_sample(std::uint16_t length, std::uint8_t finetune,
                                   std::uint8_t volume, std::uint16_t loop_start,
                                   std::uint16_t loop_length) {
  SampleHeader sample;
  sample.length = 2U * length;
  sample.finetune = finetune;
  sample.volume = volume;
  sample.loop_start = 2U * loop_start;
  sample.loop_length = 2U * loop_length;
  return sample;
}

// What a layout checks of each stored sample before it calls a file its
// own: volume and finetune in range, a length that a word holds doubled.
constexpr bool plausible_sample(std::uint16_t length, std::uint8_t finetune,
                                std::uint8_t volume) {
  return finetune <= kHighestFinetune && volume <= kHighestVolume && length <= 0x8000;
}

// A layout without a tag also wants each loop inside its sample (in words),
// as packers write them; a tagged layout passes a loop past the end on, for
// the converter to handle as in any module.
constexpr bool loop_inside(std::uint16_t length, std::uint16_t loop_start,
                           std::uint16_t loop_length) {
  return length == 0 || static_cast<std::uint32_t>(loop_start) + loop_length <= length + 1U;
}

// The period of a stored note number: 0 for none, 1 to 36 the table's
// notes. False for any other number.
constexpr bool note_to_period(unsigned note, std::uint16_t& period) {
  if (note > kNoteCount) {
    return false;
  }
  period = note == 0 ? 0 : note_period(static_cast<std::uint8_t>(note));
  return true;
}

// Volume slides (and the slides that go with a portamento or vibrato)
// stored as one signed byte: +x slides up by x, -y down by y.
constexpr std::uint8_t decode_signed_slide(std::uint8_t stored) {
  if (stored > 0x80) {
    return static_cast<std::uint8_t>(0x100 - stored);
  }
  return static_cast<std::uint8_t>((stored << 4) & 0xF0);
}

constexpr std::uint8_t encode_signed_slide(std::uint8_t parameter) {
  const std::uint8_t up = parameter >> 4;
  const std::uint8_t down = parameter & 0x0F;
  if (up != 0) {
    return up;
  }
  return static_cast<std::uint8_t>((0x100 - down) & 0xFF);
}

static_assert(decode_signed_slide(encode_signed_slide(0x40)) == 0x40);
static_assert(decode_signed_slide(encode_signed_slide(0x05)) == 0x05);
static_assert(decode_signed_slide(encode_signed_slide(0x00)) == 0x00);

// A pattern break's row as ProTracker writes it (two decimal digits) and
// as a binary count, for the layouts that store it counted. Rows past 63
// break to row 0, as ProTracker plays them.
constexpr std::uint8_t row_to_decimal(std::uint8_t row) {
  return row < kRowCount ? static_cast<std::uint8_t>(((row / 10) << 4) | (row % 10)) : 0;
}

constexpr std::uint8_t decimal_to_row(std::uint8_t parameter) {
  const unsigned row = (parameter >> 4) * 10U + (parameter & 0x0F);
  return row < kRowCount ? static_cast<std::uint8_t>(row) : 0;
}

static_assert(row_to_decimal(decimal_to_row(0x32)) == 0x32 && row_to_decimal(63) == 0x63);

inline constexpr std::uint8_t kPatternBreak = 0x0D;
inline constexpr std::uint8_t kPositionJump = 0x0B;

// A cell of a rebuilt pattern: patterns holds whole 1024-byte patterns.
inline void put_rebuilt_cell(std::span<std::uint8_t> patterns, std::size_t pattern, unsigned row,
                             unsigned channel, const CellBytes& cell) {
  const std::size_t at =
      pattern * kPatternSize + (row * kChannelCount + channel) * kCellSize;
  for (std::size_t i = 0; i < kCellSize; ++i) {
    patterns[at + i] = cell[i];
  }
}

}  // namespace qvl::packed
