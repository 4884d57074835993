// Slamtilt's layout, written from a plain module (see src/packers/slamtilt.cc
// for the layout). The 8 bytes whose use is not known hold the sizes of the
// pattern data and of the samples here, which no reader looks at; all 31
// samples have records, the empty ones too, and the patterns' addresses
// that no pattern uses are 0.
#include "test_layouts.h"

namespace qvl::build {
namespace {

constexpr std::size_t kHeaderSize = 406;
constexpr std::size_t kAddressesAt = 150;
constexpr std::uint32_t kAddressBase = 12;
constexpr std::size_t kTableField = 4;

// One channel of a pattern: runs of empty rows as one byte, each cell in
// 3.
Bytes encode_track(const Pattern& pattern, unsigned channel) {
  const auto run = [](unsigned rows, Bytes& out) {
    out.push_back(static_cast<std::uint8_t>(0x80 | (rows - 1)));
  };
  return encode_track_with_runs(pattern, channel, run, [](const PlainCell& cell, Bytes& out) {
    const std::uint8_t note = cell.note == 0 ? 0 : cell.note + 1;
    out.push_back(static_cast<std::uint8_t>(((cell.effect & 0x03) << 5) | cell.sample));
    out.push_back(static_cast<std::uint8_t>(((cell.effect & 0x0C) << 4) | note));
    out.push_back(cell.parameter);
  });
}

Bytes pack(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  Bytes out;
  append_text(out, "STIM");
  put_be32(out, 0);  // where the sample table starts, below
  put_be32(out, 0);  // the sizes of the pattern data and of the samples, below
  put_be32(out, static_cast<std::uint32_t>(song.sample_data.size()));
  put_be16(out, kSampleCount);
  put_be16(out, song.header.song_length);
  put_be16(out, static_cast<unsigned>(song.patterns.size()));
  append(out, song.header.orders.begin(), song.header.orders.end());
  out.resize(kHeaderSize);
  for (std::size_t number = 0; number < song.patterns.size(); ++number) {
    const std::size_t start = out.size();
    set_be32(out, kAddressesAt + 4 * number, static_cast<std::uint32_t>(start - kAddressBase));
    out.resize(start + 2 * kChannelCount);
    for (unsigned channel = 0; channel < kChannelCount; ++channel) {
      set_be16(out, start + 2 * channel, static_cast<unsigned>(out.size() - start));
      const Bytes track = encode_track(song.patterns[number], channel);
      append(out, track.begin(), track.end());
    }
  }
  set_be32(out, 8, static_cast<std::uint32_t>(out.size() - kHeaderSize));
  if (out.size() % 2 != 0) {
    out.push_back(0);
  }
  const std::size_t table = out.size();
  set_be32(out, kTableField, static_cast<std::uint32_t>(table));
  out.resize(table + 4 * kSampleCount);
  std::size_t data = 0;
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const SampleHeader& sample = song.header.samples[i];
    set_be32(out, table + 4 * i, static_cast<std::uint32_t>(out.size() - table));
    put_be16(out, sample.length / 2);
    out.push_back(sample.finetune);
    out.push_back(sample.volume);
    put_be16(out, sample.loop_start / 2);
    put_be16(out, sample.loop_length / 2);
    append(out, song.sample_data.begin() + static_cast<std::ptrdiff_t>(data),
           song.sample_data.begin() + static_cast<std::ptrdiff_t>(data + sample.length));
    data += sample.length;
  }
  return out;
}

std::vector<DamagedSong> damaged(const TestLayout& layout) {
  const Bytes packed = packed_song(layout);
  const std::string format = layout.format;
  const std::size_t first_track = kHeaderSize + 2 * kChannelCount;
  const std::size_t table = (std::size_t{packed[6]} << 8) | packed[7];  // the full song's
  return {
      {"STIM_cut_in_samples", cut_to(packed, packed.size() - 1), format},
      {"STIM_cut_in_patterns", cut_to(packed, kHeaderSize + 100), format},
      {"STIM_note_off_the_table", with_byte(packed, first_track + 1, 0x26), format},
      {"STIM_track_past_the_end", with_word(packed, kHeaderSize + 2, 0xFFF0), format},
      {"STIM_sample_record_past_the_end", with_word(packed, table + 2, 0x7FFF), format},
      // No longer the header Slamtilt writes, which decides with the mark:
      {"STIM_no_patterns", with_word(packed, 20, 0), ""},
      {"STIM_cut_in_header", cut_to(packed, 300), ""},
      {"STIM_position_past_the_patterns", with_byte(packed, 22, 4), ""},
  };
}

constexpr TestLayout kRows[] = {
    {
        .variant = "STIM",
        .format = "Slamtilt",
        .pack = pack,
        .songs = kPlainSongs | songs_of({TestSong::reencoded}),
        .loses = {.title = true, .sample_names = true},
        .xmp_type = "Slamtilt",
        .damaged = damaged,
        .seed = "slamtilt.song",
    },
};

}  // namespace

std::span<const TestLayout> layouts_of_slamtilt() { return kRows; }

}  // namespace qvl::build
