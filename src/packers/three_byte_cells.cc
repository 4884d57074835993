#include "packers/three_byte_cells.h"

#include <cstring>

#include "packers/packed_bytes.h"
#include "packers/rebuilt_module.h"
#include "protracker/periods.h"

namespace qvl {
namespace {

constexpr std::uint8_t kNoteBits = 0x3F;
constexpr std::uint8_t kUnusedSampleBit = 0x80;  // bit 5 of a sample number: above 31
constexpr std::uint8_t kPatternBreak = 0x0D;
constexpr std::uint8_t kDecimalBase = 10;

std::uint8_t sample_of(const std::uint8_t* cell) {
  return static_cast<std::uint8_t>(((cell[0] >> 2) & 0x30) | (cell[1] >> 4));
}

}  // namespace

std::uint16_t three_byte_note_period(std::uint8_t note, const CellDialect& dialect) {
  if (note == dialect.no_note || note > dialect.highest_note) {
    return 0;
  }
  if (note < dialect.first_protracker_note) {
    const std::size_t below = dialect.first_protracker_note - note;  // 1 to 12
    return static_cast<std::uint16_t>(2 * PeriodTable[kNoteCount / 3 - below]);
  }
  return PeriodTable[note - dialect.first_protracker_note];
}

bool is_plausible_three_byte_cell(const std::uint8_t* cell, const CellDialect& dialect,
                                  std::uint8_t highest_sample) {
  const std::uint8_t note = cell[0] & kNoteBits;
  return (cell[0] & kUnusedSampleBit) == 0 &&
         (note == dialect.no_note || note <= dialect.highest_note) &&
         sample_of(cell) <= highest_sample;
}

CellBytes decode_three_byte_cell(const std::uint8_t* cell, const CellDialect& dialect) {
  const std::uint8_t effect = cell[1] & 0x0F;
  std::uint8_t parameter = cell[2];
  if (effect == kPatternBreak) {
    parameter = dialect.break_parameter == BreakParameter::ignored
                    ? 0
                    : static_cast<std::uint8_t>(((parameter / kDecimalBase) << 4) |
                                                (parameter % kDecimalBase));
  }
  return encode_cell(three_byte_note_period(cell[0] & kNoteBits, dialect), sample_of(cell),
                     effect, parameter);
}


std::uint8_t highest_sample_with_data(const SourceHeader& header) {
  std::uint8_t highest = 0;
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    if (header.samples[i].length != 0) {
      highest = static_cast<std::uint8_t>(i + 1);
    }
  }
  return highest;
}

bool are_plausible_three_byte_patterns(std::span<const std::uint8_t> bytes, std::size_t at,
                                       std::size_t count, const CellDialect& dialect,
                                       std::uint8_t highest_sample) {
  bool has_note = false;
  const std::size_t end = at + count * kThreeBytePatternSize;
  for (std::size_t cell = at; cell + kThreeByteCellSize <= bytes.size() && cell < end;
       cell += kThreeByteCellSize) {
    if (!is_plausible_three_byte_cell(bytes.data() + cell, dialect, highest_sample)) {
      return false;
    }
    const std::uint8_t note = bytes[cell] & 0x3F;
    has_note = has_note || note != dialect.no_note;
  }
  return has_note;
}

bool rebuild_three_byte_song(std::span<const std::uint8_t> file, const SourceHeader& header,
                             std::size_t patterns_at, std::size_t count, std::uint64_t samples_at,
                             const CellDialect& dialect, std::vector<std::uint8_t>& module) {
  const std::size_t size = count * kThreeBytePatternSize;
  if (!packed::has_bytes(file, patterns_at, size)) {
    return false;
  }
  RebuiltModule rebuilt;
  rebuilt.header = header;
  rebuilt.patterns.assign(count * kPatternSize, 0);
  for (std::size_t cell = 0; cell < count * kCellsPerPattern; ++cell) {
    const std::uint8_t* from = file.data() + patterns_at + cell * kThreeByteCellSize;
    if (!is_plausible_three_byte_cell(from, dialect, kSampleCount)) {
      return false;
    }
    const CellBytes decoded = decode_three_byte_cell(from, dialect);
    std::memcpy(rebuilt.patterns.data() + cell * kCellSize, decoded.data(), kCellSize);
  }
  if (!copy_sample_data(file, samples_at, rebuilt)) {
    return false;
  }
  module = assemble_module(rebuilt);
  return true;
}

}  // namespace qvl
