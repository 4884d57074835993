// Tracker Packer's layouts, written from a plain module (see
// src/packers/tracker_packer.cc for the layouts).
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "test_layouts.h"

namespace qvl::build {
namespace {

enum class Version { one, two, three };

constexpr std::size_t kVersion1SampleData = 28;
constexpr std::size_t kVersion1Patterns = 794;
constexpr std::size_t kSampleSize = 8;
constexpr std::uint8_t kPatternNumberUnit = 8;
constexpr std::uint8_t kEmptyCell = 0xC0;  // version 1
constexpr std::uint8_t kEffectOnly = 0x80;

// Where an effect alone keeps its effect: bits 2-5, or 1-4 in version 3.
constexpr unsigned effect_only_shift(Version version) { return version == Version::three ? 1 : 2; }

// Versions 2 and 3: a note cell's first byte. Version 2: note number × 2
// with the sample's highest bit in bit 0; version 3: the note number, or
// 0x7F less it for samples from 16 on.
constexpr std::uint8_t note_byte(Version version, std::uint8_t note, std::uint8_t sample) {
  const bool high = (sample & 0x10) != 0;
  if (version == Version::three) {
    return high ? static_cast<std::uint8_t>(0x7F - note) : note;
  }
  return static_cast<std::uint8_t>((note << 1) | (high ? 1 : 0));
}

struct StoredEffect {
  std::uint8_t effect;
  std::uint8_t parameter;
};

// Versions 2 and 3 store arpeggios as effect 8 and the volume slides as a
// signed byte.
StoredEffect encode_effect(std::uint8_t effect, std::uint8_t parameter) {
  switch (effect) {
    case 0x0:
      return {static_cast<std::uint8_t>(parameter != 0 ? 0x8 : 0x0), parameter};
    case 0xA:
    case 0x5:
    case 0x6:
      return {effect, encode_signed_slide(parameter)};
    default:
      return {effect, parameter};
  }
}

void put_sample(const SampleHeader& sample, Bytes& out) {
  out.push_back(sample.finetune);
  out.push_back(sample.volume);
  put_be16(out, sample.length / 2);
  put_be16(out, sample.loop_start / 2);
  put_be16(out, sample.loop_length / 2);
}

void put_title(const ModuleParts& song, Bytes& out) {
  out.insert(out.end(), song.header.title.begin(), song.header.title.begin() + kTitleSize);
}

void put_effect_only(Version version, std::uint8_t effect, std::uint8_t parameter, Bytes& out) {
  out.push_back(static_cast<std::uint8_t>(kEffectOnly | (effect << effect_only_shift(version))));
  out.push_back(parameter);
}

// Version 1: all 256 cells of a pattern, row by row.
Bytes encode_version1_pattern(const Pattern& pattern) {
  Bytes out;
  for (std::size_t index = 0; index < kCellsPerPattern; ++index) {
    const PlainCell cell = plain_cell(pattern, index);
    if (cell.empty()) {
      out.push_back(kEmptyCell);
    } else if (cell.note == 0 && cell.sample == 0) {
      put_effect_only(Version::one, cell.effect, cell.parameter, out);
    } else {
      out.push_back(static_cast<std::uint8_t>((cell.note << 1) | ((cell.sample >> 4) & 0x01)));
      out.push_back(static_cast<std::uint8_t>(((cell.sample & 0x0F) << 4) | cell.effect));
      out.push_back(cell.parameter);
    }
  }
  return out;
}

// Versions 2 and 3: one channel of a pattern.
Bytes encode_track(Version version, const Pattern& pattern, unsigned channel) {
  const auto run = [](unsigned rows, Bytes& out) {
    out.push_back(static_cast<std::uint8_t>(0x100 - rows));
  };
  return encode_track_with_runs(pattern, channel, run, [&](const PlainCell& cell, Bytes& out) {
    const StoredEffect effect = encode_effect(cell.effect, cell.parameter);
    if (cell.note == 0 && cell.sample == 0) {
      put_effect_only(version, effect.effect, effect.parameter, out);
      return;
    }
    out.push_back(note_byte(version, cell.note, cell.sample));
    out.push_back(static_cast<std::uint8_t>(((cell.sample & 0x0F) << 4) | effect.effect));
    if (effect.effect != 0) {
      out.push_back(effect.parameter);
    }
  });
}

Bytes pack1(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  const std::size_t positions = played_positions(song.header.song_length);
  Bytes out;
  out.reserve(kVersion1Patterns);
  out.insert(out.end(), {'M', 'E', 'X', 'X', 0, 0, 0, 0});
  put_title(song, out);
  put_be32(out, 0);  // the samples' offset, below
  for (const SampleHeader& sample : song.header.samples) {
    put_sample(sample, out);
  }
  put_be16(out, static_cast<unsigned>(positions - 1));
  // Patterns in the order the song first plays them.
  Bytes data;
  std::map<std::uint8_t, std::uint32_t> addresses;
  std::vector<std::uint32_t> table(kOrderCount, 0);
  for (std::size_t i = 0; i < positions; ++i) {
    const std::uint8_t pattern = song.header.orders[i];
    const auto [where, added] = addresses.emplace(pattern, static_cast<std::uint32_t>(data.size()));
    if (added) {
      const Bytes bytes = encode_version1_pattern(song.patterns[pattern]);
      append(data, bytes.begin(), bytes.end());
    }
    table[i] = where->second;
  }
  for (const std::uint32_t address : table) {
    put_be32(out, address);
  }
  append(out, data.begin(), data.end());
  if (out.size() % 2 != 0) {
    out.push_back(0);
  }
  set_be32(out, kVersion1SampleData, static_cast<std::uint32_t>(out.size()));
  append(out, song.sample_data.begin(), song.sample_data.end());
  set_be32(out, 4, static_cast<std::uint32_t>(out.size()));
  return out;
}

template <Version version>
Bytes pack_tracks(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  const std::size_t samples = last_kept_sample(song);
  const std::size_t positions = played_positions(song.header.song_length);
  const std::size_t patterns = highest_played_pattern(song) + 1U;
  const char* tag = version == Version::two ? "MEXX_TP2" : "CPLX_TP3";
  Bytes out;
  out.reserve(kSourceHeaderSize);
  out.insert(out.end(), tag, tag + 8);
  put_title(song, out);
  put_be16(out, static_cast<unsigned>(samples * kSampleSize));
  for (std::size_t i = 0; i < samples; ++i) {
    put_sample(song.header.samples[i], out);
  }
  put_be16(out, static_cast<unsigned>(positions));
  for (std::size_t i = 0; i < positions; ++i) {
    put_be16(out, song.header.orders[i] * kPatternNumberUnit);
  }
  Bytes data;
  // The tracks' bytes as keys: GCC 12 at -O3 warns falsely on vector keys.
  std::map<std::string, std::size_t> stored;
  for (std::size_t p = 0; p < patterns; ++p) {
    for (unsigned channel = 0; channel < kChannelCount; ++channel) {
      const Bytes track = encode_track(version, song.patterns[p], channel);
      const auto [where, added] =
          stored.emplace(std::string(track.begin(), track.end()), data.size());
      if (added) {
        append(data, track.begin(), track.end());
      }
      put_be16(out, static_cast<unsigned>(where->second));
    }
  }
  // Version 3 starts the samples on an even offset; version 2 right behind
  // the last track.
  if (version == Version::three && data.size() % 2 != 0) {
    data.push_back(0);
  }
  put_be16(out, static_cast<unsigned>(data.size()));
  append(out, data.begin(), data.end());
  put_kept_samples(song, samples, out);
  return out;
}

// xmp reads no Tracker Packer 2 or 3 file shorter than 1024 bytes, which
// the sparse song packs into.
constexpr std::size_t kXmpLeastSize = 1024;

std::vector<DamagedSong> damaged(const TestLayout& layout) {
  const Bytes one = packed_song(test_layout("TrackerPacker1"));
  const Bytes two = packed_song(test_layout("TrackerPacker2"));
  const Bytes three = packed_song(layout);
  return {
      {"TrackerPacker1_cut_in_header", cut_to(one, 500), "Tracker Packer 1"},
      {"TrackerPacker1_cut_in_patterns", cut_to(one, 794 + 300), "Tracker Packer 1"},
      {"TrackerPacker1_cut_in_samples", cut_to(one, one.size() - 1), "Tracker Packer 1"},
      {"TrackerPacker1_pattern_past_the_samples", with_word(one, 282 + 4, 0x7FFF),
       "Tracker Packer 1"},
      {"TrackerPacker1_song_length_past_128", with_word(one, 280, 200), "Tracker Packer 1"},
      {"TrackerPacker2_cut_in_tracks", cut_to(two, 200), "Tracker Packer 2"},
      {"TrackerPacker2_cut_in_samples", cut_to(two, two.size() - 1), "Tracker Packer 2"},
      {"TrackerPacker2_sample_count_not_a_multiple", with_word(two, 28, 7 * 8 + 3),
       "Tracker Packer 2"},
      {"TrackerPacker3_cut_in_samples", cut_to(three, three.size() - 1), "Tracker Packer 3"},
      {"TrackerPacker3_finetune_past_15", with_byte(three, 30, 16), "Tracker Packer 3"},
  };
}

constexpr TestSongs kSongs = kPlayedSongs | songs_of({TestSong::reencoded});
constexpr Losses kLosses{.sample_names = true};

// xmp (libxmp 4.5) reads version 2's sample numbers from 16 on where
// version 3 keeps them, in bit 6 of a cell's first byte, which holds part
// of the note in version 2: the sparse song (sample 31, notes past 31)
// sounds different there.
constexpr TestLayout kRows[] = {
    {
        .variant = "TrackerPacker1",
        .format = "Tracker Packer 1",
        .pack = pack1,
        .songs = kSongs,
        .loses = kLosses,
        .xmp_type = "Tracker Packer v1",
        .seed = "tracker-packer1.song",
    },
    {
        .variant = "TrackerPacker2",
        .format = "Tracker Packer 2",
        .pack = pack_tracks<Version::two>,
        .songs = kSongs,
        .loses = kLosses,
        .xmp_type = "Tracker Packer v2",
        .xmp_sound = songs_of({TestSong::full, TestSong::triangles}),
        .xmp_least_size = kXmpLeastSize,
        .seed = "tracker-packer2.song",
    },
    {
        .variant = "TrackerPacker3",
        .format = "Tracker Packer 3",
        .pack = pack_tracks<Version::three>,
        .songs = kSongs,
        .loses = kLosses,
        .xmp_type = "Tracker Packer v3",
        .xmp_least_size = kXmpLeastSize,
        .damaged = damaged,
        .seed = "tracker-packer3.song",
    },
};

}  // namespace

std::span<const TestLayout> layouts_of_tracker_packer() { return kRows; }

}  // namespace qvl::build
