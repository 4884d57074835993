// Promizer 1.0c and 1.8a: the song behind a replay routine, of which only
// the opening instructions that the format is known by are written (the
// rest is zeros: nothing runs it here). Patterns are stored in the order
// they first play, each up to its first row with a position jump or a
// pattern break, as rows of 4 words naming cells in a table of distinct
// cells, each note as the period its sample's finetune gives it.
#include <algorithm>

#include "module_packers.h"
#include "module_parts.h"
#include "protracker/periods.h"

namespace qvl::build {
namespace {

constexpr std::uint8_t kRoutineStart[] = {0x60, 0x38, 0x60, 0x00, 0x00, 0xA0, 0x60, 0x00,
                                          0x01, 0x3E, 0x60, 0x00, 0x01, 0x0C, 0x48, 0xE7};

struct Version {
  std::size_t base;
  std::uint8_t version_byte;
  std::uint8_t version_word[2];
};

std::uint16_t tuned_period(std::uint16_t period, std::uint8_t finetune) {
  const auto found = std::find(PeriodTable.begin(), PeriodTable.end(), period);
  return found == PeriodTable.end()
             ? period
             : FinetunedPeriodTable[finetune & 0x0F][static_cast<std::size_t>(found - PeriodTable.begin())];
}

Bytes pack(std::span<const std::uint8_t> module, const Version& version) {
  const ModuleParts song = take_apart(module);
  std::vector<std::uint8_t> stored;  // original pattern numbers, as first played
  for (std::size_t position = 0; position < song.header.song_length; ++position) {
    if (std::find(stored.begin(), stored.end(), song.header.orders[position]) == stored.end()) {
      stored.push_back(song.header.orders[position]);
    }
  }
  Bytes pattern_data;
  std::vector<std::uint32_t> offset_of(256);
  std::vector<std::array<std::uint8_t, kCellSize>> cells;
  std::array<std::uint8_t, kChannelCount> sample_of_channel{};
  for (const std::uint8_t number : stored) {
    offset_of[number] = static_cast<std::uint32_t>(pattern_data.size());
    const Pattern& pattern = song.patterns[number];
    for (std::size_t row = 0; row < kRowCount; ++row) {
      bool ends = false;
      for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
        const std::uint8_t* from = pattern.data() + (row * kChannelCount + channel) * kCellSize;
        const std::uint8_t sample = cell_sample(from);
        if (sample != 0) {
          sample_of_channel[channel] = sample;
        }
        std::uint16_t period = cell_period(from);
        const std::uint8_t current = sample_of_channel[channel];
        if (period != 0 && current != 0 && current <= kSampleCount) {
          period = tuned_period(period, song.header.samples[current - 1U].finetune);
        }
        const std::uint8_t effect = from[2] & 0x0F;
        ends = ends || effect == 0x0B || effect == 0x0D;
        const auto cell = encode_cell(period, sample, effect, from[3]);
        const auto found = std::find(cells.begin(), cells.end(), cell);
        put_be16(pattern_data, static_cast<std::uint32_t>(found - cells.begin()));
        if (found == cells.end()) {
          cells.push_back(cell);
        }
      }
      if (ends) {
        break;
      }
    }
  }

  Bytes out(version.base);
  std::copy(std::begin(kRoutineStart), std::end(kRoutineStart), out.begin());
  out[21] = version.version_byte;
  out[36] = version.version_word[0];
  out[37] = version.version_word[1];
  const std::size_t fields_end = version.base + 770;
  const std::size_t samples_at = fields_end + pattern_data.size() + cells.size() * kCellSize;
  put_be32(out, static_cast<std::uint32_t>(samples_at - (version.base + 4)));
  put_be32(out, static_cast<std::uint32_t>(pattern_data.size()));
  put_packed_samples(out, song.header);
  put_be16(out, song.header.song_length * 4U);
  for (std::size_t position = 0; position < kOrderCount; ++position) {
    put_be32(out, position < song.header.song_length
                         ? offset_of[song.header.orders[position]]
                         : 0);
  }
  out.insert(out.end(), pattern_data.begin(), pattern_data.end());
  for (const auto& cell : cells) {
    out.insert(out.end(), cell.begin(), cell.end());
  }
  out.insert(out.end(), song.sample_data.begin(), song.sample_data.end());
  return out;
}

}  // namespace

Bytes pack_promizer_10c(std::span<const std::uint8_t> module) { return pack(module, {4452, 0xCE, {0x10, 0xFC}}); }

Bytes pack_promizer_18a(std::span<const std::uint8_t> module) { return pack(module, {4456, 0xD2, {0x11, 0x00}}); }

}  // namespace qvl::build
