#include "module_parts.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace qvl::build {

ModuleParts take_apart(std::span<const std::uint8_t> module) {
  ModuleParts song;
  decode_source_header(std::span(module).first<kSourceHeaderSize>(), song.header);
  // The module holds every pattern its order table names, played or not.
  const std::size_t patterns = find_highest_stored_pattern(song.header.orders) + 1U;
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

SongTracks split_tracks(const ModuleParts& song) {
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

void put_packed_samples(Bytes& bytes, const SourceHeader& header) {
  for (const SampleHeader& sample : header.samples) {
    put_be16(bytes, sample.length / 2);
    bytes.push_back(sample.finetune);
    bytes.push_back(sample.volume);
    put_be16(bytes, sample.loop_start / 2);
    put_be16(bytes, sample.loop_length / 2);
  }
}

}  // namespace qvl::build
