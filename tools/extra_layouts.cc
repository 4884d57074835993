// The layouts are described beside their readers, in src/packers/.
#include "extra_layouts.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "protracker/cell.h"
#include "protracker/periods.h"

namespace qvl::build {
namespace {

// Appends by resizing and copying: g++ 12 at -O3 warns falsely about
// vector::insert at the end of a vector built from a range.
template <typename Iterator>
void append(Bytes& out, Iterator first, Iterator last) {
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(std::distance(first, last)));
  std::copy(first, last, out.begin() + static_cast<std::ptrdiff_t>(at));
}

void append_text(Bytes& out, const char (&text)[5]) { append(out, text, text + 4); }

bool is_empty_cell(const std::uint8_t* cell) {
  return cell[0] == 0 && cell[1] == 0 && cell[2] == 0 && cell[3] == 0;
}

std::uint8_t note_of(const std::uint8_t* cell) {
  const std::uint16_t period = cell_period(cell);
  return period == 0 ? 0 : find_note(period);
}

// The pattern in StarTrekker Packer's cells: an empty cell as 0x80, any
// other with the sample number's bits 2-4 in the first byte's high nibble
// and bits 0-1 in the third byte's two top bits.
void append_startrekker_pattern(Bytes& out, const Pattern& pattern) {
  for (std::size_t cell = 0; cell < kPatternSize; cell += kCellSize) {
    const std::uint8_t* in = pattern.data() + cell;
    if (is_empty_cell(in)) {
      out.push_back(0x80);
      continue;
    }
    const unsigned sample = cell_sample(in);
    out.push_back(static_cast<std::uint8_t>(((sample >> 2) << 4) | (in[0] & 0x0F)));
    out.push_back(in[1]);
    out.push_back(static_cast<std::uint8_t>(((sample & 3) << 6) | (in[2] & 0x0F)));
    out.push_back(in[3]);
  }
}

// XANN's code of a cell's effect, and the parameter as it stores it.
std::array<std::uint8_t, 2> xann_effect(std::uint8_t effect, std::uint8_t parameter) {
  const auto swapped = static_cast<std::uint8_t>((parameter << 4) | (parameter >> 4));
  const auto low = static_cast<std::uint8_t>(parameter & 0x0F);
  switch (effect) {
    case 0x0: return {static_cast<std::uint8_t>(parameter == 0 ? 0x00 : 0x04), parameter};
    case 0x1: return {0x08, parameter};
    case 0x2: return {0x0C, parameter};
    case 0x3: return {static_cast<std::uint8_t>(parameter == 0 ? 0x10 : 0x14), parameter};
    case 0x4: return {static_cast<std::uint8_t>(parameter == 0 ? 0x18 : 0x1C), parameter};
    case 0x5: return {0x24, parameter};
    case 0x6: return parameter >= 0x10 ? std::array<std::uint8_t, 2>{0x28, swapped}
                                       : std::array<std::uint8_t, 2>{0x2C, parameter};
    case 0x9: return {0x38, parameter};
    case 0xA: return parameter >= 0x10 ? std::array<std::uint8_t, 2>{0x3C, swapped}
                                       : std::array<std::uint8_t, 2>{0x40, parameter};
    case 0xB: return {0x44, parameter};
    case 0xC: return {0x48, parameter};
    case 0xD: return {0x4C, parameter};
    case 0xF: return {0x50, parameter};
    default: break;
  }
  switch (parameter >> 4) {  // the extended effects
    case 0x0: return {0x58, 0};
    case 0x1: return {0x5C, low};
    case 0x2: return {0x60, low};
    case 0x9: return {0x84, low};
    case 0xA: return {0x88, low};
    case 0xB: return {0x8C, low};
    case 0xD: return {0x94, low};
    case 0xE: return {0x98, low};
    default: return {0, 0};
  }
}

}  // namespace

Bytes pack_startrekker_packer(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  Bytes out;
  append(out, song.header.title.begin(), song.header.title.begin() + kTitleSize);
  put_packed_samples(out, song.header);
  put_be16(out, song.header.song_length * 4U);
  put_be16(out, 0);
  Bytes patterns;
  std::array<std::uint32_t, kOrderCount> offset_of{};
  std::array<bool, kOrderCount> played{};
  for (std::size_t i = 0; i < song.header.song_length; ++i) {
    played[song.header.orders[i]] = true;
  }
  for (std::size_t number = 0; number < song.patterns.size(); ++number) {
    if (played[number]) {
      offset_of[number] = static_cast<std::uint32_t>(patterns.size());
      append_startrekker_pattern(patterns, song.patterns[number]);
    }
  }
  if (patterns.size() < 788) {
    patterns.resize(788, 0x80);
  }
  for (std::size_t i = 0; i < kOrderCount; ++i) {
    put_be32(out, i < song.header.song_length ? offset_of[song.header.orders[i]] : 0);
  }
  put_be32(out, static_cast<std::uint32_t>(patterns.size()));
  append(out, patterns.begin(), patterns.end());
  append(out, song.sample_data.begin(), song.sample_data.end());
  return out;
}

Bytes pack_fuzzac_packer(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  const SongTracks split = split_tracks(song);
  Bytes out;
  append_text(out, "M1.0");
  out.resize(out.size() + 2);
  for (const SampleHeader& sample : song.header.samples) {
    append(out, sample.name.begin(), sample.name.begin() + kSampleNameSize);
    out.resize(out.size() + 38);
    put_be16(out, sample.length / 2);
    put_be16(out, sample.loop_start / 2);
    put_be16(out, sample.loop_length / 2);
    out.push_back(sample.finetune);
    out.push_back(sample.volume);
  }
  out.push_back(song.header.song_length);
  out.push_back(static_cast<std::uint8_t>(split.tracks.size()));
  out.resize(out.size() + 2);
  for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
    for (std::size_t i = 0; i < song.header.song_length; ++i) {
      out.push_back(static_cast<std::uint8_t>(split.of_pattern[song.header.orders[i]][channel]));
      out.resize(out.size() + 3);
    }
  }
  for (const auto& track : split.tracks) {
    append(out, track.begin(), track.end());
  }
  append_text(out, "SEnd");
  append(out, song.sample_data.begin(), song.sample_data.end());
  return out;
}

Bytes pack_fuchs_tracker(std::span<const std::uint8_t> module) {
  constexpr std::size_t kSamples = 16;
  constexpr std::size_t kPositions = 40;
  const ModuleParts song = take_apart(module);
  Bytes out;
  append(out, song.header.title.begin(), song.header.title.begin() + 10);
  std::uint32_t total = 0;
  for (std::size_t i = 0; i < kSamples; ++i) {
    total += song.header.samples[i].length;
  }
  put_be32(out, total);
  for (std::size_t i = 0; i < kSamples; ++i) {
    put_be16(out, song.header.samples[i].length);
  }
  for (std::size_t i = 0; i < kSamples; ++i) {
    put_be16(out, song.header.samples[i].volume);
  }
  for (std::size_t i = 0; i < kSamples; ++i) {
    const SampleHeader& sample = song.header.samples[i];
    put_be16(out, sample.loop_length > 2 ? sample.loop_start : 0);
  }
  put_be16(out, song.header.song_length);
  for (std::size_t i = 0; i < kPositions; ++i) {
    put_be16(out, i < song.header.song_length ? song.header.orders[i] : 0);
  }
  append_text(out, "SONG");
  put_be32(out, static_cast<std::uint32_t>(song.patterns.size() * kPatternSize));
  for (Pattern pattern : song.patterns) {
    for (std::size_t cell = 0; cell < kPatternSize; cell += kCellSize) {
      std::uint8_t* bytes = pattern.data() + cell;
      if ((bytes[2] & 0x0F) == 0xC) {
        bytes[3] = static_cast<std::uint8_t>(((bytes[3] / 10) << 4) | (bytes[3] % 10));
      }
    }
    append(out, pattern.begin(), pattern.end());
  }
  append_text(out, "INST");
  append(out, song.sample_data.begin(), song.sample_data.begin() + total);
  return out;
}

Bytes pack_xann_packer(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  Bytes out(1084, 0);
  for (std::size_t i = 0; i < song.header.song_length; ++i) {
    set_be32(out, 4 * i, 1084 + 1024U * song.header.orders[i]);
  }
  auto sample_at = static_cast<std::uint32_t>(1084 + song.patterns.size() * 1024);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const SampleHeader& sample = song.header.samples[i];
    const std::size_t at = 518 + 16 * i;
    out[at] = sample.finetune;
    out[at + 1] = sample.volume;
    set_be32(out, at + 2, sample_at + sample.loop_start);
    set_be16(out, at + 6, sample.loop_length / 2);
    set_be32(out, at + 8, sample_at);
    set_be16(out, at + 12, sample.length / 2);
    sample_at += sample.length;
  }
  for (const Pattern& pattern : song.patterns) {
    for (std::size_t cell = 0; cell < kPatternSize; cell += kCellSize) {
      const std::uint8_t* in = pattern.data() + cell;
      const auto [code, parameter] = xann_effect(in[2] & 0x0F, in[3]);
      out.push_back(static_cast<std::uint8_t>(cell_sample(in) << 3));
      out.push_back(static_cast<std::uint8_t>(note_of(in) << 1));
      out.push_back(code);
      out.push_back(parameter);
    }
  }
  append(out, song.sample_data.begin(), song.sample_data.end());
  return out;
}

Bytes pack_game_music_creator(std::span<const std::uint8_t> module) {
  constexpr std::size_t kSamples = 15;
  const ModuleParts song = take_apart(module);
  Bytes out(444, 0);
  auto sample_at = static_cast<std::uint32_t>(444 + song.patterns.size() * 1024);
  std::uint32_t sample_bytes = 0;
  for (std::size_t i = 0; i < kSamples; ++i) {
    const SampleHeader& sample = song.header.samples[i];
    const std::size_t at = 16 * i;
    const bool loops = sample.loop_length > 4;
    set_be32(out, at, sample_at);
    set_be16(out, at + 4, sample.length / 2);
    out[at + 7] = sample.volume;
    set_be32(out, at + 8, sample_at + sample.loop_start);
    set_be16(out, at + 12, loops ? sample.loop_length / 2 : 0);
    sample_at += sample.length;
    sample_bytes += sample.length;
  }
  out[243] = song.header.song_length;
  for (std::size_t i = 0; i < song.header.song_length; ++i) {
    set_be16(out, 244 + 2 * i, 1024U * song.header.orders[i]);
  }
  for (Pattern pattern : song.patterns) {
    for (std::size_t cell = 0; cell < kPatternSize; cell += kCellSize) {
      std::uint8_t* bytes = pattern.data() + cell;
      std::uint8_t effect = bytes[2] & 0x0F;
      switch (effect) {
        case 0xB: effect = 5; break;
        case 0xC: effect = 3; break;
        case 0xD: effect = 4; break;
        case 0xE: effect = bytes[3] == 0 ? 6 : 7; break;
        case 0xF: effect = 8; break;
        default: break;
      }
      bytes[2] = static_cast<std::uint8_t>((bytes[2] & 0xF0) | effect);
    }
    append(out, pattern.begin(), pattern.end());
  }
  append(out, song.sample_data.begin(), song.sample_data.begin() + sample_bytes);
  return out;
}

namespace {

constexpr NamedModulePacker kExtraLayouts[] = {
    {"startrekker-packer", pack_startrekker_packer},
    {"fuzzac-packer", pack_fuzzac_packer},
    {"fuchs-tracker", pack_fuchs_tracker},
    {"xann-packer", pack_xann_packer},
    {"game-music-creator", pack_game_music_creator},
};

}  // namespace

std::span<const NamedModulePacker> extra_layouts() { return kExtraLayouts; }

}  // namespace qvl::build
