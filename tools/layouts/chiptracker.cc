// ChipTracker: the title and a module's records (loop starts in bytes, an
// empty name starting with 1) behind it, "KRIS", four track offsets a
// position, and tracks of its own cells (see src/packers/chiptracker.cc).
#include "test_layouts.h"

namespace qvl::build {
namespace {

// As xmp reads them, or as real songs hold them: finetunes -8 to -1 as
// bytes 0xF8 to 0xFF, and no note as 0 as well as 168.
enum class Quirks { none, real };

void append_records(Bytes& out, const SourceHeader& header, Quirks quirks) {
  for (const SampleHeader& sample : header.samples) {
    std::array<std::uint8_t, kSampleHeaderSize> record{};
    encode_sample_header(sample, record.data(), 1);
    if (record[0] == 0) {
      record[0] = 1;
    }
    if (quirks == Quirks::real && sample.finetune >= 8) {
      record[kSampleFinetuneOffset] |= 0xF0;
    }
    append(out, record.begin(), record.end());
  }
}

template <Quirks quirks>
Bytes pack(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  const SongTracks split = split_tracks(song);
  Bytes out(module.begin(), module.begin() + static_cast<std::ptrdiff_t>(kTitleSize));
  out.resize(out.size() + 2);
  append_records(out, song.header, quirks);
  append_text(out, "KRIS");
  out.push_back(song.header.song_length);
  out.push_back(song.header.restart);
  for (std::size_t position = 0; position < kOrderCount; ++position) {
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
      const std::size_t track = position < song.header.song_length
                                    ? split.of_pattern[song.header.orders[position]][channel]
                                    : 0;
      put_be16(out, static_cast<std::uint32_t>(track * kRowCount * kCellSize));
    }
  }
  out.resize(out.size() + 2);
  std::size_t cell = 0;
  append_note_byte_tracks(out, split, [&](std::uint16_t period) {
    const std::uint8_t none = quirks == Quirks::real && ++cell % 2 == 0 ? 0 : 168;
    return period == 0 ? none : static_cast<std::uint8_t>(70 + 2 * note_of(period));
  });
  append(out, song.sample_data.begin(), song.sample_data.end());
  return out;
}

// Damage where the mark still names it: 958 is the first track offset and
// 1984 the first cell.
std::vector<DamagedSong> damaged(const TestLayout& layout) {
  const Bytes kris = packed_song(layout);
  return {
      {"KRIS_cut_in_its_tracks", cut_to(kris, 3000), layout.format},
      {"KRIS_track_between_two", with_word(kris, 958, 0x0080), layout.format},
      {"KRIS_note_off_the_table", with_byte(kris, 1984, 0x49), layout.format},
      // Its last sample, of 160 bytes, is no chip wave.
      {"KRIS_cut_inside_a_sample_longer_than_a_wave", cut_to(kris, kris.size() - 1),
       layout.format},
  };
}

// xmp refuses a finetune byte above 15 and reads a note byte of 0 as a
// note off its table: it is not asked of the second.
constexpr TestLayout kRows[] = {
    {
        .variant = "KRIS",
        .format = "ChipTracker",
        .pack = pack<Quirks::none>,
        .songs = kPlainSongs,
        .loses = {.title = true},  // its last 2 bytes
        .xmp_type = "Chiptracker",
        .damaged = damaged,
        .reads_a_cut_tiny_sample = true,
        .seed = "chiptracker.song",
        .seed_song = SeedSong::keeping,
    },
    {
        .variant = "KRIS_as_real_songs_hold_it",
        .format = "ChipTracker",
        .pack = pack<Quirks::real>,
        .songs = kPlainSongs,
        .loses = {.title = true},
        .xmp_reads = 0,
        .reads_a_cut_tiny_sample = true,
    },
};

}  // namespace

std::span<const TestLayout> layouts_of_chiptracker() { return kRows; }

}  // namespace qvl::build
