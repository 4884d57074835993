// Pha Packer: 14-byte sample records holding each sample's offset, the
// samples' bytes at 960, then the patterns as they first play, each cell as
// sample, note × 2, effect, parameter, a run of the same cell down a
// channel stored once and followed by 0xFF and 0xFF less the repeats. Runs
// end with their pattern. A period off the note table is stored as the
// nearest note; positions behind the song name the first pattern.
#include <algorithm>

#include "module_packers.h"
#include "module_parts.h"
#include "protracker/periods.h"

namespace qvl::build {

Bytes pack_pha_packer(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  Bytes out(960);
  std::uint32_t address = 960;
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const SampleHeader& sample = song.header.samples[i];
    const std::size_t at = i * 14;
    set_be16(out, at, sample.length / 2);
    out[at + 3] = sample.volume;
    set_be16(out, at + 4, sample.loop_start / 2);
    set_be16(out, at + 6, sample.loop_length / 2);
    set_be32(out, at + 8, address);
    out[at + 13] = sample.finetune == 0 ? 0 : static_cast<std::uint8_t>(sample.finetune - 11);
    address += sample.length;
  }
  out.insert(out.end(), song.sample_data.begin(), song.sample_data.end());

  std::vector<std::uint8_t> stored;  // original pattern numbers, as first played
  for (std::size_t position = 0; position < song.header.song_length; ++position) {
    if (std::find(stored.begin(), stored.end(), song.header.orders[position]) == stored.end()) {
      stored.push_back(song.header.orders[position]);
    }
  }
  std::vector<std::uint32_t> offset_of(256);
  for (const std::uint8_t number : stored) {
    offset_of[number] = static_cast<std::uint32_t>(out.size());
    const Pattern& pattern = song.patterns[number];
    const auto stored_cell = [&](std::size_t row, std::size_t channel) {
      const std::uint8_t* cell = pattern.data() + (row * kChannelCount + channel) * kCellSize;
      const std::uint16_t period = cell_period(cell);
      return std::array<std::uint8_t, kCellSize>{
          cell_sample(cell), period == 0 ? std::uint8_t{0} : static_cast<std::uint8_t>(2 * find_note(period)),
          static_cast<std::uint8_t>(cell[2] & 0x0F), cell[3]};
    };
    std::array<std::size_t, kChannelCount> run_left{};
    for (std::size_t row = 0; row < kRowCount; ++row) {
      for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
        if (run_left[channel] > 0) {
          --run_left[channel];
          continue;
        }
        const auto cell = stored_cell(row, channel);
        out.insert(out.end(), cell.begin(), cell.end());
        std::size_t repeats = 0;
        while (row + repeats + 1 < kRowCount && stored_cell(row + repeats + 1, channel) == cell) {
          ++repeats;
        }
        if (repeats > 0) {
          out.push_back(0xFF);
          out.push_back(static_cast<std::uint8_t>(0xFF - repeats));
          run_left[channel] = repeats;
        }
      }
    }
  }
  const std::uint32_t first = offset_of[stored.front()];
  for (std::size_t position = 0; position < kOrderCount; ++position) {
    set_be32(out, 448 + position * 4,
             position < song.header.song_length ? offset_of[song.header.orders[position]] : first);
  }
  return out;
}

}  // namespace qvl::build
