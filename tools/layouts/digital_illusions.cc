// Digital Illusions: the record count, three offsets, the records, each
// pattern's address, the order list ended by 0xFF, the patterns in cells of
// 1 to 3 bytes, and the samples (see src/packers/digital_illusions.cc).
#include <algorithm>

#include "test_layouts.h"

namespace qvl::build {
namespace {

Bytes pack(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  std::size_t records = 0;
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    if (song.header.samples[i].length != 0) {
      records = i + 1;
    }
  }
  const std::size_t count = song.patterns.size();
  const std::size_t list_at = 14 + records * 8 + count * 2;
  const std::size_t patterns_at = list_at + song.header.song_length + 1U;
  // As real songs may be stored: the first pattern that breaks or jumps
  // last, its cells only up to the row that does so, the samples' bytes
  // straight behind; and an empty cell now and then as a note off the
  // table, which its player takes for an empty cell.
  std::vector<std::size_t> stored(count);
  for (std::size_t p = 0; p < count; ++p) {
    stored[p] = p;
  }
  std::size_t stops_after = kCellsPerPattern;
  for (std::size_t p = 0; p < count && stops_after == kCellsPerPattern; ++p) {
    for (std::size_t index = 0; index < kCellsPerPattern; ++index) {
      const std::uint8_t effect = cell_of(song.patterns[p], index)[2] & 0x0F;
      if (effect == 0xB || effect == 0xD) {
        stops_after = (index / kChannelCount + 1) * kChannelCount;
        std::rotate(stored.begin() + static_cast<std::ptrdiff_t>(p),
                    stored.begin() + static_cast<std::ptrdiff_t>(p) + 1, stored.end());
        break;
      }
    }
  }
  Bytes patterns;
  std::vector<std::uint32_t> address_of(count);
  for (const std::size_t p : stored) {
    const Pattern& pattern = song.patterns[p];
    address_of[p] = static_cast<std::uint32_t>(patterns_at + patterns.size());
    const std::size_t cells = p == stored.back() ? stops_after : kCellsPerPattern;
    for (std::size_t index = 0; index < cells; ++index) {
      const std::uint8_t* cell = cell_of(pattern, index);
      if (is_empty_cell(cell)) {
        if (index % 7 == 3) {
          patterns.insert(patterns.end(), {0x03, 0x10});  // note 49
        } else {
          patterns.push_back(0xFF);
        }
        continue;
      }
      const std::uint8_t note = note_of(cell_period(cell));
      const bool parameter = cell[3] != 0;
      patterns.push_back(static_cast<std::uint8_t>(
          (parameter ? 0x80 : 0) | ((cell_sample(cell) << 2) & 0x7C) | (note >> 4)));
      patterns.push_back(static_cast<std::uint8_t>(((note & 0x0F) << 4) | (cell[2] & 0x0F)));
      if (parameter) {
        patterns.push_back(cell[3]);
      }
    }
  }
  Bytes out;
  put_be16(out, static_cast<unsigned>(records));
  put_be32(out, static_cast<std::uint32_t>(list_at));
  put_be32(out, static_cast<std::uint32_t>(patterns_at));
  put_be32(out, static_cast<std::uint32_t>(patterns_at + patterns.size()));
  for (std::size_t i = 0; i < records; ++i) {
    const SampleHeader& sample = song.header.samples[i];
    put_be16(out, sample.length / 2);
    out.push_back(sample.finetune);
    out.push_back(sample.volume);
    put_be16(out, sample.loop_start / 2);
    put_be16(out, sample.loop_length / 2);
  }
  for (const std::uint32_t address : address_of) {
    put_be16(out, address);
  }
  append(out, song.header.orders.begin(), song.header.orders.begin() + song.header.song_length);
  out.push_back(0xFF);
  append(out, patterns.begin(), patterns.end());
  append(out, song.sample_data.begin(), song.sample_data.end());
  return out;
}

std::vector<DamagedSong> damaged(const TestLayout& layout) {
  const Bytes illusions = packed_song(layout);
  return {{"DI_cut_in_its_samples", cut_to(illusions, illusions.size() - 1), layout.format}};
}

constexpr TestLayout kRows[] = {{
    .variant = "DI",
    .format = "Digital Illusions",
    .pack = pack,
    .songs = kPlainSongs,
    .loses = {.title = true, .sample_names = true, .rows_behind_breaks = true},
    .xmp_type = "Digital Illusions",
    .damaged = damaged,
    .seed = "digital-illusions.song",
    .seed_song = SeedSong::keeping,
}};

}  // namespace

std::span<const TestLayout> layouts_of_digital_illusions() { return kRows; }

}  // namespace qvl::build
