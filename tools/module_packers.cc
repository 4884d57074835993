#include "module_packers.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace qvl::build {

PlainSong read_plain_song(const Bytes& module) {
  PlainSong song;
  decode_source_header(std::span(module).first<kSourceHeaderSize>(), song.header);
  const std::size_t patterns =
      find_highest_pattern(song.header.orders, song.header.song_length) + 1U;
  for (std::size_t i = 0; i < patterns; ++i) {
    Pattern pattern{};
    std::copy_n(module.begin() + static_cast<std::ptrdiff_t>(kSourceHeaderSize + i * kPatternSize),
                kPatternSize, pattern.begin());
    song.patterns.push_back(pattern);
  }
  const std::size_t samples_at = kSourceHeaderSize + patterns * kPatternSize;
  song.sample_data.assign(module.begin() + static_cast<std::ptrdiff_t>(samples_at),
                          module.begin() + static_cast<std::ptrdiff_t>(
                                               samples_at + total_sample_length(song.header)));
  return song;
}

SongTracks split_tracks(const PlainSong& song) {
  SongTracks split;
  for (const Pattern& pattern : song.patterns) {
    std::array<std::uint16_t, kChannelCount> numbers{};
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
      std::array<std::uint8_t, kRowCount * kCellSize> track{};
      for (std::size_t row = 0; row < kRowCount; ++row) {
        std::copy_n(pattern.begin() +
                        static_cast<std::ptrdiff_t>((row * kChannelCount + channel) * kCellSize),
                    kCellSize, track.begin() + static_cast<std::ptrdiff_t>(row * kCellSize));
      }
      const auto found = std::find(split.tracks.begin(), split.tracks.end(), track);
      numbers[channel] = static_cast<std::uint16_t>(found - split.tracks.begin());
      if (found == split.tracks.end()) {
        split.tracks.push_back(track);
      }
    }
    split.of_pattern.push_back(numbers);
  }
  return split;
}

void put_be16(Bytes& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<std::uint8_t>(value >> 8);
  bytes[at + 1] = static_cast<std::uint8_t>(value);
}

void put_be32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  put_be16(bytes, at, value >> 16);
  put_be16(bytes, at + 2, value & 0xFFFF);
}

void append_be16(Bytes& bytes, std::uint32_t value) {
  bytes.resize(bytes.size() + 2);
  put_be16(bytes, bytes.size() - 2, value);
}

void append_be32(Bytes& bytes, std::uint32_t value) {
  bytes.resize(bytes.size() + 4);
  put_be32(bytes, bytes.size() - 4, value);
}

void append_packed_samples(Bytes& bytes, const SourceHeader& header) {
  for (const SampleHeader& sample : header.samples) {
    append_be16(bytes, sample.length / 2);
    bytes.push_back(sample.finetune);
    bytes.push_back(sample.volume);
    append_be16(bytes, sample.loop_start / 2);
    append_be16(bytes, sample.loop_length / 2);
  }
}

}  // namespace qvl::build
