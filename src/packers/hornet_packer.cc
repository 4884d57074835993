#include "packers/hornet_packer.h"

#include <algorithm>
#include <cstring>

#include "packers/packed_bytes.h"
#include "protracker/cell.h"
#include "protracker/periods.h"

namespace qvl {
namespace {

constexpr std::array<std::uint8_t, kSignatureSize> kMark = {'H', 'R', 'T', '!'};
constexpr std::size_t kAddressInName = kSampleNameSize - 4;

bool has_mark(std::span<const std::uint8_t> front) {
  return front.size() >= kSourceHeaderSize &&
         std::equal(kMark.begin(), kMark.end(), front.begin() + kSignatureOffset);
}

// The header with the addresses taken out of the names, when its samples'
// fields hold what a tracker gives them.
bool read_header(std::span<const std::uint8_t> front, SourceHeader& header) {
  if (!has_mark(front)) {
    return false;
  }
  decode_source_header(front.first<kSourceHeaderSize>(), header);
  for (SampleHeader& sample : header.samples) {
    std::fill(sample.name.begin() + kAddressInName, sample.name.end(), '\0');
    if (sample.finetune > kHighestFinetune || sample.volume > kHighestVolume) {
      return false;
    }
  }
  return true;
}

bool decode_cell(const std::uint8_t* stored, std::uint8_t* cell) {
  const std::uint8_t note = stored[1] / 2;
  if (stored[0] % 2 != 0 || stored[0] / 2 > kSampleCount || stored[1] % 2 != 0 ||
      note > kNoteCount || stored[2] > kHighestEffect) {
    return false;
  }
  const CellBytes decoded =
      encode_cell(note == 0 ? 0 : note_period(note), stored[0] / 2, stored[2], stored[3]);
  std::memcpy(cell, decoded.data(), kCellSize);
  return true;
}

}  // namespace

// The mark decides: a file that has it but whose header is wrong or cut is
// a damaged Hornet Packer song.
bool is_hornet_packer(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  return has_mark(front);
}

bool rebuild_hornet_packer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& bytes) {
  RebuiltSong module;
  if (!read_header(file, module.header)) {
    return false;
  }
  // Every pattern the order table names is stored, played or not.
  const std::size_t pattern_count = find_highest_stored_pattern(module.header.orders) + 1U;
  if (!packed::has_bytes(file, kSourceHeaderSize, pattern_count * kPatternSize)) {
    return false;
  }
  module.patterns.resize(pattern_count * kPatternSize);
  for (std::size_t at = 0; at < module.patterns.size(); at += kCellSize) {
    if (!decode_cell(file.data() + kSourceHeaderSize + at, module.patterns.data() + at)) {
      return false;
    }
  }
  if (!copy_sample_data(file, kSourceHeaderSize + module.patterns.size(), module)) {
    return false;
  }
  bytes = assemble_module(module);
  return true;
}

}  // namespace qvl
