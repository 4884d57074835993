// NoisePacker's layouts, written from a plain module (see
// src/packers/noisepacker.h for the layouts).
#include <map>

#include "module_packers.h"
#include "packers/noisepacker.h"
#include "packers/packed_fields.h"
#include "plain_song.h"

namespace qvl::build {
namespace {

using noisepacker::Version;

void put_cell(Version version, const PlainCell& cell, std::vector<std::uint8_t>& track) {
  const noisepacker::StoredEffect stored =
      noisepacker::encode_effect(version, cell.effect, cell.parameter);
  track.push_back(static_cast<std::uint8_t>((cell.note << 1) | ((cell.sample >> 4) & 0x01)));
  track.push_back(static_cast<std::uint8_t>(((cell.sample & 0x0F) << 4) | stored.effect));
  track.push_back(stored.parameter);
}

// Version 3 writes runs of empty rows as one byte each and stops after a
// pattern break.
std::vector<std::uint8_t> encode_track(Version version, const std::vector<PlainCell>& pattern,
                                       unsigned channel) {
  std::vector<std::uint8_t> track;
  unsigned empty_rows = 0;
  const auto flush = [&] {
    while (empty_rows > 0) {
      const unsigned run = empty_rows < 63 ? empty_rows : 63;
      track.push_back(static_cast<std::uint8_t>(0x100 - run));
      empty_rows -= run;
    }
  };
  for (unsigned row = 0; row < kRowCount; ++row) {
    const PlainCell& cell = pattern[row * kChannelCount + channel];
    if (version == Version::three && cell.empty()) {
      ++empty_rows;
      continue;
    }
    flush();
    put_cell(version, cell, track);
    if (version == Version::three && cell.effect == packed::kPatternBreak) {
      return track;
    }
  }
  flush();
  return track;
}

std::vector<std::uint8_t> pack(Version version, std::span<const std::uint8_t> module) {
  PlainSong song;
  if (!read_plain_song(module, song)) {
    return {};
  }
  const std::size_t samples = last_kept_sample(song);
  const std::size_t positions = played_positions(song.header.song_length);
  const std::size_t patterns = highest_played_pattern(song) + 1U;

  // The tracks, each stored once.
  std::vector<std::uint8_t> track_data;
  std::map<std::vector<std::uint8_t>, std::size_t> stored;
  std::vector<std::uint16_t> table;
  for (std::size_t p = 0; p < patterns; ++p) {
    for (unsigned channel = kChannelCount; channel-- > 0;) {
      const std::vector<std::uint8_t> track = encode_track(version, song.patterns[p], channel);
      const auto [where, added] = stored.emplace(track, track_data.size());
      if (added) {
        track_data.insert(track_data.end(), track.begin(), track.end());
      }
      table.push_back(static_cast<std::uint16_t>(where->second));
    }
  }
  if (track_data.size() % 2 != 0) {
    track_data.push_back(0);
  }

  std::vector<std::uint8_t> out;
  put_be16(out, static_cast<unsigned>(samples << 4) | noisepacker::kSampleCountTag);
  put_be16(out, static_cast<unsigned>(2 * positions));
  put_be16(out, static_cast<unsigned>(8 * patterns));
  put_be16(out, static_cast<unsigned>(track_data.size()));
  for (std::size_t i = 0; i < samples; ++i) {
    const SampleHeader& sample = song.header.samples[i];
    const unsigned loop_start =
        version == Version::one ? sample.loop_start : sample.loop_start / 2;
    if (version == Version::three) {
      out.push_back(sample.finetune);
      out.push_back(sample.volume);
      put_be32(out, 0);
      put_be16(out, sample.length / 2);
    } else {
      put_be32(out, 0);
      put_be16(out, sample.length / 2);
      out.push_back(sample.finetune);
      out.push_back(sample.volume);
    }
    put_be32(out, 0);
    put_be16(out, sample.loop_length / 2);
    put_be16(out, loop_start);
  }
  put_be16(out, static_cast<unsigned>(2 * positions));
  put_be16(out, song.header.restart < positions ? 2U * song.header.restart : 0U);
  for (std::size_t i = 0; i < positions; ++i) {
    put_be16(out, song.header.orders[i] * noisepacker::kPatternNumberUnit);
  }
  for (const std::uint16_t offset : table) {
    put_be16(out, offset);
  }
  out.insert(out.end(), track_data.begin(), track_data.end());
  put_kept_samples(song, samples, out);
  return out;
}

}  // namespace

std::vector<std::uint8_t> pack_noisepacker1(std::span<const std::uint8_t> module) {
  return pack(Version::one, module);
}
std::vector<std::uint8_t> pack_noisepacker2(std::span<const std::uint8_t> module) {
  return pack(Version::two, module);
}
std::vector<std::uint8_t> pack_noisepacker3(std::span<const std::uint8_t> module) {
  return pack(Version::three, module);
}

}  // namespace qvl::build
