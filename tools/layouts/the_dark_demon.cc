// The Dark Demon's layout, written from a plain module (see
// src/packers/the_dark_demon.cc for the layout). As in the files players
// read: empty samples' records still name an address inside the samples,
// and each cell's third byte is ProTracker's, the sample's low nibble in
// front of the effect.
#include "test_layouts.h"

namespace qvl::build {
namespace {

constexpr std::size_t kRecordsAt = 130;
constexpr std::size_t kSamplesAt = 564;

Bytes pack(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  const std::size_t positions = played_positions(song.header.song_length);
  Bytes out;
  out.push_back(song.header.song_length);
  out.push_back(song.header.restart);
  for (std::size_t position = 0; position < kOrderCount; ++position) {
    out.push_back(position < positions ? song.header.orders[position] : 0);
  }
  std::uint32_t address = kSamplesAt;
  for (const SampleHeader& sample : song.header.samples) {
    put_be32(out, address);
    put_be16(out, sample.length / 2);
    out.push_back(sample.finetune);
    out.push_back(sample.volume);
    put_be32(out, address + sample.loop_start);
    put_be16(out, sample.loop_length / 2);
    address += sample.length;
  }
  append(out, song.sample_data.begin(), song.sample_data.end());
  for (std::size_t number = 0; number <= highest_played_pattern(song); ++number) {
    for (std::size_t index = 0; index < kCellsPerPattern; ++index) {
      const std::uint8_t* cell = cell_of(song.patterns[number], index);
      out.push_back(cell_sample(cell));
      out.push_back(static_cast<std::uint8_t>(note_of(cell_period(cell)) * 2));
      out.push_back(cell[2]);
      out.push_back(cell[3]);
    }
  }
  return out;
}

// Players take no file for this layout whose first pattern sets a volume
// above 64 (xmp: in any pattern), which plays as 64.
void volumes_to_64(ModuleSpec& song) {
  for (Pattern& pattern : song.patterns) {
    for (std::size_t cell = 0; cell < kCellsPerPattern; ++cell) {
      std::uint8_t* bytes = pattern.data() + cell * kCellSize;
      if ((bytes[2] & 0x0F) == 0xC && bytes[3] > 64) {
        bytes[3] = 64;
      }
    }
  }
}

std::vector<DamagedSong> damaged(const TestLayout& layout) {
  const Bytes packed = packed_song(layout);
  const std::string format = layout.format;
  const std::size_t patterns_at = packed.size() - 4 * kPatternSize;  // the full song's four
  return {
      {"TDD_cut_in_patterns", cut_to(packed, packed.size() - 1), format},
      {"TDD_cut_in_samples", cut_to(packed, kSamplesAt + 100), format},
      {"TDD_note_off_the_table_behind_the_first_pattern",
       with_byte(packed, patterns_at + kPatternSize + 1, 0x4A), format},
      // Spoilt in the tables that tell the layout:
      {"TDD_cut_in_header", cut_to(packed, 500), ""},
      {"TDD_sample_before_its_records", with_word(packed, kRecordsAt + 2, 0x0100), ""},
      {"TDD_position_behind_the_song", with_byte(packed, 2 + 100, 1), ""},
      {"TDD_odd_note_in_the_first_pattern", with_byte(packed, patterns_at + 1, 0x0B), ""},
  };
}

constexpr Losses kLosses{.title = true, .sample_names = true};

constexpr TestLayout kRows[] = {
    {
        .variant = "TDD",
        .format = "The Dark Demon",
        .pack = pack,
        .songs = kPlainSongs | songs_of({TestSong::reencoded}),
        .fit = volumes_to_64,
        .loses = kLosses,
        .xmp_type = "The Dark Demon",
        .damaged = damaged,
        .seed = "the-dark-demon.song",
    },
};

}  // namespace

std::span<const TestLayout> layouts_of_the_dark_demon() { return kRows; }

}  // namespace qvl::build
