// NoiseRunner: ProTracker's header with 16-byte sample records (addresses
// in place of names: here the samples' offsets in the file) and cells
// re-encoded as effect × 4 (arpeggio and tone portamento traded),
// parameter, note × 2, sample × 8. A period off the note table is stored
// as the nearest note, as the packer can store no other.
#include <algorithm>

#include "module_packers.h"
#include "module_parts.h"
#include "protracker/periods.h"

namespace qvl::build {

Bytes pack_noiserunner(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  Bytes out(kSourceHeaderSize);
  std::uint32_t address = static_cast<std::uint32_t>(kSourceHeaderSize +
                                                     song.patterns.size() * kPatternSize);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const SampleHeader& sample = song.header.samples[i];
    const std::size_t at = i * 16;
    out[at + 1] = sample.volume;
    set_be32(out, at + 2, address);
    set_be16(out, at + 6, sample.length / 2);
    set_be32(out, at + 8, address + sample.loop_start);
    set_be16(out, at + 12, sample.loop_length / 2);
    set_be16(out, at + 14, (0x10000U - (sample.finetune & 0x0FU) * 72U) & 0xFFFF);
    address += sample.length;
  }
  out[kSongLengthOffset] = song.header.song_length;
  out[kRestartOffset] = song.header.restart;
  for (std::size_t position = 0; position < song.header.song_length; ++position) {
    out[kOrderTableOffset + position] = song.header.orders[position];
  }
  std::copy_n("M.K.", kSignatureSize, out.begin() + kSignatureOffset);
  for (const Pattern& pattern : song.patterns) {
    for (std::size_t at = 0; at < kPatternSize; at += kCellSize) {
      const std::uint8_t* cell = pattern.data() + at;
      const std::uint8_t effect = cell[2] & 0x0F;
      const std::uint16_t period = cell_period(cell);
      out.push_back(effect == 0 ? 0x0C : effect == 3 ? 0 : static_cast<std::uint8_t>(effect << 2));
      out.push_back(cell[3]);
      out.push_back(period == 0 ? 0 : static_cast<std::uint8_t>(2 * find_note(period)));
      out.push_back(static_cast<std::uint8_t>(cell_sample(cell) << 3));
    }
  }
  out.insert(out.end(), song.sample_data.begin(), song.sample_data.end());
  return out;
}

}  // namespace qvl::build
