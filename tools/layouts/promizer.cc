// Promizer 1.0c and 1.8a: the song behind a replay routine, of which only
// the opening instructions that the format is known by are written (the
// rest is zeros: nothing runs it here). Patterns are stored in the order
// they first play, each up to its first row with a position jump or a
// pattern break, as rows of 4 words naming cells in a table of distinct
// cells, each note as the period its sample's finetune gives it.
#include <algorithm>

#include "protracker/periods.h"
#include "test_layouts.h"

namespace qvl::build {
namespace {

constexpr std::uint8_t kRoutineStart[] = {0x60, 0x38, 0x60, 0x00, 0x00, 0xA0, 0x60, 0x00,
                                          0x01, 0x3E, 0x60, 0x00, 0x01, 0x0C, 0x48, 0xE7};

constexpr std::uint8_t kRoutine20Start[] = {0x60, 0x00, 0x00, 0x16, 0x60, 0x00, 0x01, 0x40};
constexpr std::uint8_t kRoutine20Entry[] = {0x4E, 0x75, 0x48, 0xE7, 0x7F, 0xFE};

struct Version {
  std::size_t base;
  std::uint8_t version_byte;
  std::uint8_t version_word[2];
};

constexpr Version kVersion10c{4452, 0xCE, {0x10, 0xFC}};
constexpr Version kVersion18a{4456, 0xD2, {0x11, 0x00}};

std::uint16_t tuned_period(std::uint16_t period, std::uint8_t finetune) {
  const auto found = std::find(PeriodTable.begin(), PeriodTable.end(), period);
  return found == PeriodTable.end()
             ? period
             : FinetunedPeriodTable[finetune & 0x0F]
                                   [static_cast<std::size_t>(found - PeriodTable.begin())];
}

template <const Version& version>
Bytes pack(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  Bytes pattern_data;
  std::vector<std::uint32_t> offset_of(256);
  std::vector<std::array<std::uint8_t, kCellSize>> cells;
  std::array<std::uint8_t, kChannelCount> sample_of_channel{};
  for (const std::uint8_t number : patterns_in_playing_order(song)) {
    offset_of[number] = static_cast<std::uint32_t>(pattern_data.size());
    const Pattern& pattern = song.patterns[number];
    for (std::size_t row = 0; row < kRowCount; ++row) {
      bool ends = false;
      for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
        const std::uint8_t* from = cell_of(pattern, row * kChannelCount + channel);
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
        ends = ends || effect == kPositionJump || effect == kPatternBreak;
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
    put_be32(out, position < song.header.song_length ? offset_of[song.header.orders[position]] : 0);
  }
  append(out, pattern_data.begin(), pattern_data.end());
  for (const auto& cell : cells) {
    append(out, cell.begin(), cell.end());
  }
  append(out, song.sample_data.begin(), song.sample_data.end());
  return out;
}

// Promizer 2.0 and 4.0: the routine's first instructions (2.0; the rest
// is zeros but for the note table's first period, 856, where the routine
// holds it) or the tag "PM40" (4.0), then the fields from the version's
// base. The cells are numbered in the order they first appear, 2.0's from
// 1 (its cell 0 is the empty one).
template <bool two>
Bytes pack_numbered(std::span<const std::uint8_t> module) {
  constexpr std::size_t kBase = two ? 5198 : 4;
  const ModuleParts song = take_apart(module);
  Bytes pattern_data;
  std::vector<std::uint16_t> offset_of(256);
  std::vector<std::array<std::uint8_t, kCellSize>> cells;
  if (two) {
    cells.push_back({});
  }
  const std::vector<std::uint8_t> stored = patterns_in_playing_order(song);
  for (const std::uint8_t number : stored) {
    offset_of[number] = static_cast<std::uint16_t>(pattern_data.size());
    for (std::size_t row = 0; row < kRowCount; ++row) {
      bool ends = false;
      for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
        const PlainCell plain = plain_cell(song.patterns[number], row * kChannelCount + channel);
        ends = ends || plain.effect == kPositionJump || plain.effect == kPatternBreak;
        const std::array<std::uint8_t, kCellSize> cell = {
            static_cast<std::uint8_t>(two ? plain.sample * 4 : plain.sample),
            static_cast<std::uint8_t>(two ? plain.note * 2 : plain.note), plain.effect,
            plain.parameter};
        const auto found = std::find(cells.begin(), cells.end(), cell);
        put_be16(pattern_data, static_cast<unsigned>(found - cells.begin()));
        if (found == cells.end()) {
          cells.push_back(cell);
        }
      }
      if (ends) {
        break;
      }
    }
  }

  Bytes out;
  if (two) {
    out.assign(kBase, 0);
    std::copy(std::begin(kRoutine20Start), std::end(kRoutine20Start), out.begin());
    std::copy(std::begin(kRoutine20Entry), std::end(kRoutine20Entry), out.begin() + 0x16);
    set_be16(out, 5094, 856);
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(stored.size()));
    put_be16(out, song.header.song_length * 2U);
  } else {
    append_text(out, "PM40");
    put_be32(out, song.header.song_length);
  }
  for (std::size_t position = 0; position < kOrderCount; ++position) {
    put_be16(out, position < song.header.song_length ? offset_of[song.header.orders[position]] : 0);
  }
  for (const SampleHeader& sample : song.header.samples) {
    put_be16(out, sample.length / 2);
    out.push_back(two ? static_cast<std::uint8_t>(sample.finetune * 2) : sample.finetune);
    out.push_back(sample.volume);
    put_be16(out, sample.loop_start / 2);
    // 4.0's records of samples without bytes are zeros; 2.0 writes a loop
    // of no words for none.
    const bool none = sample.loop_length <= 2;
    put_be16(out, (two || sample.length == 0) && none ? 0 : sample.loop_length / 2);
    if (!two && sample.length == 0) {
      std::fill(out.end() - 6, out.end(), 0);
    }
  }
  const std::size_t cells_at = kBase + 516 + pattern_data.size();
  put_be32(out, static_cast<std::uint32_t>(cells_at + cells.size() * kCellSize - kBase));
  put_be32(out, static_cast<std::uint32_t>(cells_at - kBase));
  append(out, pattern_data.begin(), pattern_data.end());
  for (const auto& cell : cells) {
    append(out, cell.begin(), cell.end());
  }
  append(out, song.sample_data.begin(), song.sample_data.end());
  return out;
}

// 1.0c's pattern addresses are known only to grow as the patterns are
// stored: the same song with its addresses counted from elsewhere.
Bytes pack_10c_counted_from_elsewhere(std::span<const std::uint8_t> module) {
  Bytes packed = pack<kVersion10c>(module);
  for (std::size_t at = kVersion10c.base + 258; at < kVersion10c.base + 258 + kOrderCount * 4;
       at += 4) {
    const std::uint32_t address = (std::uint32_t{packed[at]} << 24) |
                                  (std::uint32_t{packed[at + 1]} << 16) |
                                  (std::uint32_t{packed[at + 2]} << 8) | packed[at + 3];
    set_be32(packed, at, address + 0x00C0FFEE);
  }
  return packed;
}

// xmp reads 1.8a's patterns from the addresses of the first positions, one
// a pattern, which holds only while no position repeats a pattern before
// the last new one plays: a song is given such an order.
void new_patterns_first(ModuleSpec& song) {
  std::vector<std::uint8_t> repeated;
  std::size_t next = 0;
  std::vector<bool> seen(kOrderCount);
  for (std::size_t position = 0; position < song.song_length; ++position) {
    const std::uint8_t pattern = song.orders[position];
    if (seen[pattern]) {
      repeated.push_back(pattern);
      continue;
    }
    seen[pattern] = true;
    song.orders[next++] = pattern;
  }
  std::copy(repeated.begin(), repeated.end(),
            song.orders.begin() + static_cast<std::ptrdiff_t>(next));
}

// Where the fields start behind each version's replay routine.
constexpr std::size_t kSongLength = 256;
constexpr std::size_t kAddresses = 258;
constexpr std::size_t kPatternData = 770;

// The routine is the mark: once it is there, a file that does not read is
// a damaged Promizer song, whatever is wrong.
std::vector<DamagedSong> damaged(const TestLayout& layout) {
  constexpr std::size_t kBase10c = kVersion10c.base;
  constexpr std::size_t kBase18a = kVersion18a.base;
  const Bytes plain = build_module(test_song(TestSong::full));
  const Bytes pm10c = test_layout("PM10C").pack(plain);
  const Bytes pm18a = layout.pack(plain);
  const std::string p10 = "Promizer 1.0c";
  const std::string p18 = layout.format;
  return {
      {"PM10C_cut_by_one_byte", cut_to(pm10c, pm10c.size() - 1), p10},
      {"PM10C_cut_inside_the_routine", cut_to(pm10c, 2000), p10},
      {"PM10C_cut_inside_the_patterns", cut_to(pm10c, kBase10c + kPatternData + 100), p10},
      {"PM10C_cut_before_the_mark_ends", cut_to(pm10c, 30), ""},
      {"PM18A_cut_by_one_byte", cut_to(pm18a, pm18a.size() - 1), p18},
      {"PM18A_cut_inside_the_fields", cut_to(pm18a, kBase18a + 100), p18},
      {"PM18A_song_length_not_in_fours", with_word(pm18a, kBase18a + kSongLength, 5 * 4 + 1), p18},
      {"PM18A_no_song", with_word(pm18a, kBase18a + kSongLength, 0), p18},
      {"PM18A_pattern_past_the_data", with_word(pm18a, kBase18a + kAddresses + 2, 0x7FF8), p18},
      {"PM18A_cell_past_the_table", with_word(pm18a, kBase18a + kPatternData, 0xFFFF), p18},
      {"PM18A_volume_over_64", with_byte(pm18a, kBase18a + 8 + 3, 65), p18},
      {"PM18A_samples_before_the_cells", with_word(pm18a, kBase18a + 2, 0x0010), p18},
  };
}

// 2.0's routine decides as 1.x's does; 4.0's tag with the fields behind it.
std::vector<DamagedSong> damaged_numbered(const TestLayout& layout) {
  constexpr std::size_t kBase20 = 5198;
  constexpr std::size_t kBase40 = 4;
  constexpr std::size_t kPatternData = 516;
  const Bytes plain = build_module(test_song(TestSong::full));
  const std::size_t sample_bytes = take_apart(plain).sample_data.size();
  const Bytes pm20 = layout.pack(plain);
  const Bytes pm40 = test_layout("PM40").pack(plain);
  // The last cell of each table, which the song plays.
  const std::size_t last20 = pm20.size() - sample_bytes - kCellSize;
  const std::size_t last40 = pm40.size() - sample_bytes - kCellSize;
  const std::string p20 = layout.format;
  const std::string p40 = "Promizer 4.0";
  return {
      {"PM20_cut_by_one_byte", cut_to(pm20, pm20.size() - 1), p20},
      {"PM20_cut_inside_the_fields", cut_to(pm20, kBase20 + 100), p20},
      {"PM20_odd_song_length", with_word(pm20, kBase20 + 2, 5 * 2 + 1), p20},
      {"PM20_cell_past_the_table", with_word(pm20, kBase20 + kPatternData, 0x7FFF), p20},
      {"PM20_samples_before_the_cells", with_word(pm20, kBase20 + 510, 0x0010), p20},
      {"PM20_sample_past_31", with_byte(pm20, last20, 0x80), p20},
      {"PM40_cut_by_one_byte", cut_to(pm40, pm40.size() - 1), p40},
      {"PM40_cell_past_the_table", with_word(pm40, kBase40 + kPatternData, 0x7FFF), p40},
      {"PM40_note_past_36", with_byte(pm40, last40 + 1, 37), p40},
      // No longer the fields 4.0 writes behind its tag:
      {"PM40_song_past_127", with_byte(pm40, kBase40 + 3, 128), ""},
      {"PM40_pattern_past_the_data", with_word(pm40, kBase40 + 4 + 2, 0x7FF8), ""},
      {"PM40_odd_pattern_offset", with_word(pm40, kBase40 + 4 + 2, 0x0011), ""},
      {"PM40_cut_inside_the_fields", cut_to(pm40, 300), ""},
  };
}

constexpr Losses kLosses{.title = true, .sample_names = true, .rows_behind_breaks = true};

constexpr TestLayout kRows[] = {
    {
        .variant = "PM10C",
        .format = "Promizer 1.0c",
        .pack = pack<kVersion10c>,
        .songs = kPlainSongs,
        .loses = kLosses,
        .xmp_type = "Promizer 1.0c",
        .seed = "promizer-10c.song",
    },
    // xmp, which cannot know where they count from either, is not asked.
    {
        .variant = "PM10C_counted_from_elsewhere",
        .format = "Promizer 1.0c",
        .pack = pack_10c_counted_from_elsewhere,
        .songs = kPlainSongs,
        .loses = kLosses,
        .xmp_reads = 0,
    },
    {
        .variant = "PM18A",
        .format = "Promizer 1.8a",
        .pack = pack<kVersion18a>,
        .songs = kPlainSongs,
        .fit = new_patterns_first,
        .loses = kLosses,
        .xmp_type = "Promizer 1.8a",
        .damaged = damaged,
        .seed = "promizer-18a.song",
    },
    // Neither xmp nor openmpt123 reads 2.0 or 4.0: the round trip alone
    // proves them, the layouts as another player's converter reads them.
    {
        .variant = "PM20",
        .format = "Promizer 2.0",
        .pack = pack_numbered<true>,
        .songs = kPlainSongs | songs_of({TestSong::reencoded}),
        .loses = kLosses,
        .damaged = damaged_numbered,
        .seed = "promizer-20.song",
    },
    {
        .variant = "PM40",
        .format = "Promizer 4.0",
        .pack = pack_numbered<false>,
        .songs = kPlainSongs | songs_of({TestSong::reencoded}),
        .loses = kLosses,
        .seed = "promizer-40.song",
    },
};

}  // namespace

std::span<const TestLayout> layouts_of_promizer() { return kRows; }

}  // namespace qvl::build
