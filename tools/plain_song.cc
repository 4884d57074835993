#include "plain_song.h"

#include <array>

#include <algorithm>

#include "protracker/cell.h"
#include "module_packers.h"
#include "protracker/periods.h"

namespace qvl::build {

std::span<const NamedModulePacker> module_packers() {
  static constexpr std::array<NamedModulePacker, 17> kPackers = {{
      {"prorunner1", pack_prorunner1},
      {"prorunner2", pack_prorunner2},
      {"noisepacker1", pack_noisepacker1},
      {"noisepacker2", pack_noisepacker2},
      {"noisepacker3", pack_noisepacker3},
      {"tracker-packer1", pack_tracker_packer1},
      {"tracker-packer2", pack_tracker_packer2},
      {"tracker-packer3", pack_tracker_packer3},
      {"propacker-10", pack_propacker_10},
      {"propacker-21", pack_propacker_21},
      {"propacker-30", pack_propacker_30},
      {"promizer-10c", pack_promizer_10c},
      {"promizer-18a", pack_promizer_18a},
      {"pha-packer", pack_pha_packer},
      {"noiserunner", pack_noiserunner},
      {"hornet-packer", pack_hornet_packer},
      {"kefrens-sound-machine", pack_kefrens_sound_machine},
  }};
  return kPackers;
}

bool read_plain_song(std::span<const std::uint8_t> module, PlainSong& song) {
  if (module.size() < kSourceHeaderSize) {
    return false;
  }
  decode_source_header(module.first<kSourceHeaderSize>(), song.header);
  const std::size_t patterns = find_highest_stored_pattern(song.header.orders) + 1U;
  const std::uint64_t sample_bytes = total_sample_length(song.header);
  if (module.size() < kSourceHeaderSize + patterns * kPatternSize + sample_bytes) {
    return false;
  }
  song.patterns.assign(patterns, std::vector<PlainCell>(kCellsPerPattern));
  for (std::size_t p = 0; p < patterns; ++p) {
    for (std::size_t c = 0; c < kCellsPerPattern; ++c) {
      const std::uint8_t* cell = module.data() + kSourceHeaderSize + p * kPatternSize + c * kCellSize;
      const std::uint16_t period = cell_period(cell);
      song.patterns[p][c] = {static_cast<std::uint8_t>(period == 0 ? 0 : find_note(period)),
                             cell_sample(cell), static_cast<std::uint8_t>(cell[2] & 0x0F),
                             cell[3]};
    }
  }
  const std::size_t samples_at = kSourceHeaderSize + patterns * kPatternSize;
  song.sample_data.assign(module.begin() + samples_at, module.begin() + samples_at + sample_bytes);
  song.sample_offsets.clear();
  std::uint32_t offset = 0;
  for (const SampleHeader& sample : song.header.samples) {
    song.sample_offsets.push_back(offset);
    offset += sample.length;
  }
  return true;
}

std::uint8_t highest_played_pattern(const PlainSong& song) {
  return find_highest_pattern(song.header.orders, song.header.song_length);
}

std::size_t last_kept_sample(const PlainSong& song) {
  std::size_t last = 1;
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    if (song.header.samples[i].length != 0) {
      last = i + 1;
    }
  }
  for (const auto& pattern : song.patterns) {
    for (const PlainCell& cell : pattern) {
      last = std::max<std::size_t>(last, std::min<std::size_t>(cell.sample, kSampleCount));
    }
  }
  return last;
}

void put_kept_samples(const PlainSong& song, std::size_t last, std::vector<std::uint8_t>& out) {
  const std::size_t bytes = song.sample_offsets[last - 1] + song.header.samples[last - 1].length;
  out.insert(out.end(), song.sample_data.begin(),
             song.sample_data.begin() + static_cast<std::ptrdiff_t>(bytes));
}

void put_be16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put_be16(out, value >> 16);
  put_be16(out, value & 0xFFFF);
}

void set_be16(std::vector<std::uint8_t>& out, std::size_t at, unsigned value) {
  out[at] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

void set_be32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  set_be16(out, at, value >> 16);
  set_be16(out, at + 2, value & 0xFFFF);
}

}  // namespace qvl::build
