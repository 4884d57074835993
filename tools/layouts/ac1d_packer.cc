// AC1D Packer's layout, written from a plain module (see
// src/packers/ac1d_packer.cc for the layout). As in the files players
// read: the restart byte and the whole order table kept, an address behind
// the last pattern's, and each pattern's 12 unknown bytes holding where
// its last three tracks start (which no reader looks at).
#include "test_layouts.h"

namespace qvl::build {
namespace {

constexpr std::size_t kAddressesAt = 256;
constexpr std::size_t kPatternsAt = 896;
constexpr std::uint8_t kNoNote = 0x3F;
constexpr std::uint8_t kNoteBias = 0x0B;
constexpr std::uint8_t kNoEffect = 0x07;

// One channel of a pattern: runs of empty rows as one byte, a note
// without an effect in 2 bytes, any other cell in 3.
Bytes encode_track(const Pattern& pattern, unsigned channel) {
  const auto run = [](unsigned rows, Bytes& out) {
    out.push_back(static_cast<std::uint8_t>(0x80 | rows));
  };
  return encode_track_with_runs(pattern, channel, run, [](const PlainCell& cell, Bytes& out) {
    const std::uint8_t note = cell.note == 0 ? kNoNote : cell.note + kNoteBias;
    out.push_back(static_cast<std::uint8_t>(((cell.sample & 0x10) << 2) | note));
    const auto low_sample = static_cast<std::uint8_t>((cell.sample & 0x0F) << 4);
    if (cell.note != 0 && cell.effect == 0 && cell.parameter == 0) {
      out.push_back(low_sample | kNoEffect);
      return;
    }
    out.push_back(low_sample | cell.effect);
    out.push_back(cell.parameter);
  });
}

template <std::uint32_t first_address>
Bytes pack(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  Bytes out;
  out.push_back(song.header.song_length);
  out.push_back(song.header.restart);
  out.push_back(0xAC);
  out.push_back(0x1D);
  put_be32(out, 0);  // where the samples start, below
  put_packed_samples(out, song.header);
  out.resize(kPatternsAt);
  std::copy(song.header.orders.begin(), song.header.orders.end(), out.begin() + 768);
  for (std::size_t number = 0; number < song.patterns.size(); ++number) {
    set_be32(out, kAddressesAt + 4 * number,
             static_cast<std::uint32_t>(out.size() - kPatternsAt + first_address));
    Bytes tracks;
    std::array<std::uint32_t, kChannelCount> starts{};
    for (unsigned channel = 0; channel < kChannelCount; ++channel) {
      starts[channel] = static_cast<std::uint32_t>(tracks.size());
      const Bytes track = encode_track(song.patterns[number], channel);
      append(tracks, track.begin(), track.end());
    }
    for (unsigned channel = 1; channel < kChannelCount; ++channel) {
      put_be32(out, starts[channel]);
    }
    append(out, tracks.begin(), tracks.end());
  }
  if (out.size() % 2 != 0) {
    out.push_back(0);
  }
  set_be32(out, kAddressesAt + 4 * song.patterns.size(),
           static_cast<std::uint32_t>(out.size() - kPatternsAt + first_address));
  set_be32(out, 4, static_cast<std::uint32_t>(out.size()));
  append(out, song.sample_data.begin(), song.sample_data.end());
  return out;
}

// Effect 7 stands for "no effect" behind a note, so a note's tremolo
// cannot be stored; and the players disagree on how long a cell without a
// note is whose effect is 7: the songs have no tremolo.
void no_tremolo(ModuleSpec& song) {
  without_effects(song, [](std::uint8_t effect, std::uint8_t) { return effect != 0x7; });
}

constexpr std::size_t kSongLength = 0;
constexpr std::size_t kSamplesField = 4;
constexpr std::size_t kOrders = 768;

std::vector<DamagedSong> damaged(const TestLayout& layout) {
  const Bytes packed = packed_song(layout);
  const std::string format = layout.format;
  const std::size_t first_track = kPatternsAt + 12;
  return {
      {"AC1D_cut_in_samples", cut_to(packed, packed.size() - 1), format},
      {"AC1D_cut_in_patterns", cut_to(packed, kPatternsAt + 200), format},
      {"AC1D_pattern_past_the_samples", with_word(packed, kAddressesAt + 6, 0x7FF0), format},
      {"AC1D_note_off_the_table", with_byte(packed, first_track, 0x05), format},
      {"AC1D_skip_of_no_rows", with_byte(packed, first_track, 0x80), format},
      // No longer the header AC1D Packer writes, which decides alone:
      {"AC1D_no_song", with_byte(packed, kSongLength, 0), ""},
      {"AC1D_pattern_past_64", with_byte(packed, kOrders + 1, 64), ""},
      {"AC1D_odd_sample_offset", with_byte(packed, kSamplesField + 3, packed[7] | 1), ""},
      {"AC1D_cut_in_header", cut_to(packed, 800), ""},
  };
}

constexpr Losses kLosses{.title = true, .sample_names = true};
constexpr TestSongs kSongs = kPlainSongs | songs_of({TestSong::reencoded});

constexpr TestLayout kRows[] = {
    {
        .variant = "AC1D",
        .format = "AC1D Packer",
        .pack = pack<kPatternsAt>,
        .songs = kSongs,
        .fit = no_tremolo,
        .loses = kLosses,
        .xmp_type = "AC1D Packer",
        .damaged = damaged,
        .seed = "ac1d.song",
    },
    // Addresses counted from elsewhere, which one player reads as counting
    // from the first pattern: xmp, which reads them as offsets in the
    // file, is not asked.
    {
        .variant = "AC1D_counted_from_elsewhere",
        .format = "AC1D Packer",
        .pack = pack<0x00C0FFEE>,
        .songs = kPlainSongs,
        .fit = no_tremolo,
        .loses = kLosses,
        .xmp_reads = 0,
    },
};

}  // namespace

std::span<const TestLayout> layouts_of_ac1d_packer() { return kRows; }

}  // namespace qvl::build
