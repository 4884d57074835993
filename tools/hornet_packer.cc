// Hornet Packer: ProTracker's header marked "HRT!", each sample's address
// (here its offset in the file) in the last 4 bytes of its name, and cells
// stored as sample × 2, note × 2, effect, parameter. A period off the note
// table is stored as the nearest note.
#include <algorithm>

#include "module_packers.h"
#include "module_parts.h"
#include "protracker/periods.h"

namespace qvl::build {

Bytes pack_hornet_packer(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  const std::size_t pattern_count = find_highest_stored_pattern(song.header.orders) + 1U;
  Bytes out(module.begin(), module.begin() + kSourceHeaderSize);
  std::copy_n("HRT!", kSignatureSize, out.begin() + kSignatureOffset);
  std::uint32_t address = static_cast<std::uint32_t>(kSourceHeaderSize + pattern_count * kPatternSize);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    set_be32(out, kSampleHeadersOffset + i * kSampleHeaderSize + kSampleNameSize - 4, address);
    address += song.header.samples[i].length;
  }
  for (std::size_t number = 0; number < pattern_count; ++number) {
    const std::uint8_t* pattern = module.data() + kSourceHeaderSize + number * kPatternSize;
    for (std::size_t at = 0; at < kPatternSize; at += kCellSize) {
      const std::uint8_t* cell = pattern + at;
      const std::uint16_t period = cell_period(cell);
      out.push_back(static_cast<std::uint8_t>(2 * cell_sample(cell)));
      out.push_back(period == 0 ? 0 : static_cast<std::uint8_t>(2 * find_note(period)));
      out.push_back(cell[2] & 0x0F);
      out.push_back(cell[3]);
    }
  }
  out.insert(out.end(), song.sample_data.begin(), song.sample_data.end());
  return out;
}

}  // namespace qvl::build
