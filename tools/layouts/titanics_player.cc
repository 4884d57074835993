// Titanics Player: 15 sample records with the samples' addresses, the
// positions' pattern addresses ended by 0xFFFF, the patterns as they first
// play as lists of their events, and the samples (see
// src/packers/titanics_player.cc).
#include "test_layouts.h"

namespace qvl::build {
namespace {

Bytes pack(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  const std::vector<std::uint8_t> played = patterns_in_playing_order(song);
  constexpr std::size_t kListAt = 15 * 12;
  const std::size_t patterns_at = kListAt + 2U * song.header.song_length + 2U;
  Bytes patterns;
  std::vector<std::uint32_t> address_of(256);
  for (const std::uint8_t number : played) {
    address_of[number] = static_cast<std::uint32_t>(patterns_at + patterns.size());
    std::vector<std::size_t> events;  // cell indices, row by row
    for (std::size_t index = 0; index < kCellsPerPattern; ++index) {
      if (!is_empty_cell(cell_of(song.patterns[number], index)) || index == 0) {
        events.push_back(index);
      }
    }
    // As real songs hold them: a count of rows in the first event, which
    // sits on row 0 whatever it says, and note numbers off the table in
    // every other event without a note.
    std::size_t row = 0;
    for (std::size_t e = 0; e < events.size(); ++e) {
      const std::uint8_t* cell = cell_of(song.patterns[number], events[e]);
      const std::size_t event_row = events[e] / kChannelCount;
      const std::size_t count = e == 0 ? 0x15 : event_row - row;
      patterns.push_back(
          static_cast<std::uint8_t>(count | (e + 1 == events.size() ? 0x80 : 0)));
      row = event_row;
      const std::uint8_t note = note_of(cell_period(cell));
      patterns.push_back(static_cast<std::uint8_t>(((events[e] % kChannelCount) << 6) |
                                                   (note == 0 && e % 2 == 1 ? 0x3F : note)));
      patterns.push_back(static_cast<std::uint8_t>((cell_sample(cell) << 4) | (cell[2] & 0x0F)));
      patterns.push_back(cell[3]);
    }
  }
  Bytes out;
  auto sample_at = static_cast<std::uint32_t>(patterns_at + patterns.size());
  for (std::size_t i = 0; i < 15; ++i) {
    const SampleHeader& sample = song.header.samples[i];
    put_be32(out, sample.length == 0 ? 0 : sample_at);
    put_be16(out, sample.length / 2);
    out.push_back(0);
    out.push_back(sample.volume);
    put_be16(out, sample.loop_start / 2);
    put_be16(out, sample.loop_length / 2);
    sample_at += sample.length;
  }
  for (std::size_t position = 0; position < song.header.song_length; ++position) {
    put_be16(out, address_of[song.header.orders[position]]);
  }
  put_be16(out, 0xFFFF);
  append(out, patterns.begin(), patterns.end());
  append(out, song.sample_data.begin(),
         song.sample_data.begin() +
             static_cast<std::ptrdiff_t>(sample_at - patterns_at - patterns.size()));
  return out;
}

// Samples 1 to 15, without finetunes: a higher sample becomes the one 16
// below it, where that one is empty.
void fifteen_samples(ModuleSpec& song) {
  no_finetunes(song);
  for (std::size_t high = 16; high < kSampleCount; ++high) {
    if (!song.samples[high].data.empty() && song.samples[high - 16].data.empty()) {
      song.samples[high - 16] = song.samples[high];
      song.samples[high] = ModuleSample{};
    }
  }
  for (Pattern& pattern : song.patterns) {
    for (std::size_t cell = 0; cell < kCellsPerPattern; ++cell) {
      pattern[cell * kCellSize] &= 0x0F;  // the sample's high nibble
    }
  }
}

std::vector<DamagedSong> damaged(const TestLayout& layout) {
  const Bytes titanics = packed_song(layout);
  return {{"Titanics_cut_in_its_samples", cut_to(titanics, titanics.size() - 1), layout.format}};
}

constexpr TestLayout kRows[] = {{
    .variant = "Titanics",
    .format = "Titanics Player",
    .pack = pack,
    .songs = kPlainSongs,
    .fit = fifteen_samples,
    .loses = {.title = true, .sample_names = true},
    .xmp_type = "Titanics Player",
    .damaged = damaged,
    .seed = "titanics-player.song",
    .seed_song = SeedSong::keeping,
}};

}  // namespace

std::span<const TestLayout> layouts_of_titanics_player() { return kRows; }

}  // namespace qvl::build
