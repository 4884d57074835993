// UNIC Tracker 1, under each mark it may write, and 2 (see
// src/packers/unic_tracker.cc for the layouts): 3-byte cells, and records
// of their own.
#include "test_layouts.h"

namespace qvl::build {
namespace {

// UNIC's record: a 20-byte name, the negated finetune as a word, then a
// module's record with a zero byte for the finetune and the loop start
// halved where that can be told back.
void append_unic_records(Bytes& out, const SourceHeader& header) {
  for (const SampleHeader& sample : header.samples) {
    append(out, sample.name.begin(), sample.name.begin() + 20);
    const auto finetune = static_cast<std::int8_t>(static_cast<std::uint8_t>(sample.finetune << 4));
    put_be16(out, static_cast<std::uint16_t>(-(finetune / 16)));
    put_be16(out, sample.length / 2);
    out.push_back(0);
    out.push_back(sample.length == 0 ? 0 : sample.volume);
    const std::uint32_t start_words = sample.loop_start / 2;
    put_be16(out, start_words % 2 == 0 ? start_words / 2 : start_words);
    put_be16(out, sample.loop_length / 2);
  }
}

// The four bytes UNIC Tracker 1 writes where a module's signature stands,
// if any.
template <std::size_t size>
Bytes pack_unic_1(std::span<const std::uint8_t> module, const char (&mark)[size]) {
  const ModuleParts song = take_apart(module);
  Bytes out(module.begin(), module.begin() + static_cast<std::ptrdiff_t>(kTitleSize));
  append_unic_records(out, song.header);
  out.push_back(song.header.song_length);
  out.push_back(song.header.restart);
  append(out, song.header.orders.begin(), song.header.orders.end());
  append(out, mark, mark + size - 1);
  append_three_byte_patterns(out, song, packed::kUnicCells);
  append(out, song.sample_data.begin(), song.sample_data.end());
  return out;
}

Bytes pack_protracker_mark(std::span<const std::uint8_t> module) {
  return pack_unic_1(module, "M.K.");
}
// Followed by bytes up to the size a plain module of its header has, as
// real files may be: under ProTracker's mark its cells alone tell it.
Bytes pack_protracker_mark_at_plain_size(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  Bytes out = pack_protracker_mark(module);
  out.resize(kSourceHeaderSize + song.patterns.size() * kPatternSize + song.sample_data.size());
  return out;
}
Bytes pack_unic_mark(std::span<const std::uint8_t> module) { return pack_unic_1(module, "UNIC"); }
Bytes pack_zero_mark(std::span<const std::uint8_t> module) {
  return pack_unic_1(module, "\0\0\0\0");
}
Bytes pack_no_mark(std::span<const std::uint8_t> module) { return pack_unic_1(module, ""); }

// The two entries behind the song length, as real songs may hold them,
// name stored patterns.
Bytes pack_2(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  Bytes out;
  append_unic_records(out, song.header);
  out.push_back(song.header.song_length);
  out.push_back(song.header.restart);
  std::array<std::uint8_t, kOrderCount> orders = song.header.orders;
  for (std::size_t behind = song.header.song_length;
       behind < song.header.song_length + 2U && behind < kOrderCount; ++behind) {
    orders[behind] = static_cast<std::uint8_t>(song.patterns.size() - 1);
  }
  append(out, orders.begin(), orders.end());
  append_three_byte_patterns(out, song, packed::kUnicCells);
  append(out, song.sample_data.begin(), song.sample_data.end());
  return out;
}

// UNIC keeps a loop start in words only where doubling it can be told
// back: even numbers of words.
void even_loop_starts(ModuleSpec& song) {
  for (ModuleSample& sample : song.samples) {
    sample.loop_start_words = static_cast<std::uint16_t>(sample.loop_start_words & ~1U);
  }
}

// xmp takes a UNIC file without ProTracker's mark only where no volume is
// above 64.
void volumes_up_to_64(ModuleSpec& song) {
  for (Pattern& pattern : song.patterns) {
    for (std::size_t cell = 0; cell < kCellsPerPattern; ++cell) {
      std::uint8_t* bytes = pattern.data() + cell * kCellSize;
      if ((bytes[2] & 0x0F) == 0xC && bytes[3] > kHighestVolume) {
        bytes[3] = kHighestVolume;
      }
    }
  }
}

// xmp takes a UNIC 2 file only where its sample test passes: it reads a
// cell's sample number from the wrong byte, which sample 20's bytes make
// harmless; and it wants bytes 20 to 23 of the patterns not all zero.
void unic_2_for_xmp(ModuleSpec& song) {
  volumes_up_to_64(song);
  if (song.samples[19].data.empty()) {
    set_sample_data(song.samples[19], std::vector<std::uint8_t>(16, 3));
  }
  put_cell(song.patterns[0], 1, 3, encode_cell(0, 0, 0xC, 0x21));
}

// Damage where the mark still names it: 1084 is the first cell.
std::vector<DamagedSong> damaged(const TestLayout& layout) {
  const Bytes unic = packed_song(layout);
  return {
      {"UNIC_cut_in_its_samples", cut_to(unic, unic.size() - 10), layout.format},
      {"UNIC_cut_in_its_patterns", cut_to(unic, 1500), layout.format},
      {"UNIC_note_off_the_table", with_byte(unic, 1084 + 3, 0x30), layout.format},
  };
}

// The last 2 bytes of each name, which hold the finetune.
constexpr Losses kLosses{.sample_names = true};

constexpr TestLayout kRows[] = {
    {
        .variant = "UNIC_protracker_mark",
        .format = "UNIC Tracker",
        .pack = pack_protracker_mark,
        .songs = kPlainSongs,
        .fit = even_loop_starts,
        .fit_for_xmp = volumes_up_to_64,
        .loses = kLosses,
        .xmp_type = "UNIC Tracker",
        .seed = "unic-mk.song",
        .seed_song = SeedSong::keeping,
    },
    // Songs of three patterns or more, which players refuse to read as a
    // module of that size when more than two of them name samples above 31.
    {
        .variant = "UNIC_protracker_mark_plain_size",
        .format = "UNIC Tracker",
        .pack = pack_protracker_mark_at_plain_size,
        .songs = songs_of({TestSong::full, TestSong::many_cells}),
        .fit = even_loop_starts,
        .fit_for_xmp = volumes_up_to_64,
        .loses = kLosses,
        .xmp_type = "UNIC Tracker",
    },
    // The "UNIC" mark, which neither xmp nor openmpt123 takes: the round
    // trip alone proves it.
    {
        .variant = "UNIC_mark",
        .format = "UNIC Tracker",
        .pack = pack_unic_mark,
        .songs = kPlainSongs,
        .fit = even_loop_starts,
        .fit_for_xmp = volumes_up_to_64,
        .loses = kLosses,
        .xmp_reads = 0,
        .damaged = damaged,
        .seed = "unic-mark.song",
        .seed_song = SeedSong::keeping,
    },
    {
        .variant = "UNIC_zero_mark",
        .format = "UNIC Tracker",
        .pack = pack_zero_mark,
        .songs = kPlainSongs,
        .fit = even_loop_starts,
        .fit_for_xmp = volumes_up_to_64,
        .loses = kLosses,
        .xmp_type = "UNIC Tracker id0",
        .seed = "unic-zeros.song",
        .seed_song = SeedSong::keeping,
    },
    {
        .variant = "UNIC_no_mark",
        .format = "UNIC Tracker",
        .pack = pack_no_mark,
        .songs = kPlainSongs,
        .fit = even_loop_starts,
        .fit_for_xmp = volumes_up_to_64,
        .loses = kLosses,
        .xmp_type = "UNIC Tracker noid",
        .seed = "unic-unmarked.song",
        .seed_song = SeedSong::keeping,
    },
    {
        .variant = "UNIC2",
        .format = "UNIC Tracker 2",
        .pack = pack_2,
        .songs = kPlainSongs,
        .fit = even_loop_starts,
        .fit_for_xmp = unic_2_for_xmp,
        .loses = {.title = true, .sample_names = true},
        .xmp_type = "Unic Tracker 2",
        .seed = "unic-2.song",
        .seed_song = SeedSong::keeping,
    },
};

}  // namespace

std::span<const TestLayout> layouts_of_unic_tracker() { return kRows; }

}  // namespace qvl::build
