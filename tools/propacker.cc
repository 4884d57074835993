// ProPacker's layouts: the samples' records, the song length and restart
// byte, four lists of tracks (one a channel, 128 positions each), the
// tracks, and the samples' bytes. 1.0 stores each track as its 64 cells;
// 2.1 and 3.0 store each as 64 words naming cells in a table of the
// distinct cells that follows, by number (2.1) or byte offset (3.0).
#include <algorithm>

#include "module_packers.h"
#include "module_parts.h"

namespace qvl::build {
namespace {

Bytes propacker_front(const ModuleParts& song, const SongTracks& split) {
  Bytes out;
  put_packed_samples(out, song.header);
  out.push_back(song.header.song_length);
  out.push_back(song.header.restart);
  for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
    for (std::size_t position = 0; position < kOrderCount; ++position) {
      out.push_back(position < song.header.song_length
                        ? static_cast<std::uint8_t>(
                              split.of_pattern[song.header.orders[position]][channel])
                        : 0);
    }
  }
  return out;
}

Bytes pack_indexed(std::span<const std::uint8_t> module, unsigned index_unit) {
  const ModuleParts song = take_apart(module);
  const SongTracks split = split_tracks(song);
  Bytes out = propacker_front(song, split);
  std::vector<std::array<std::uint8_t, kCellSize>> cells;
  for (const auto& track : split.tracks) {
    for (std::size_t row = 0; row < kRowCount; ++row) {
      std::array<std::uint8_t, kCellSize> cell{};
      std::copy_n(track.begin() + static_cast<std::ptrdiff_t>(row * kCellSize), kCellSize,
                  cell.begin());
      const auto found = std::find(cells.begin(), cells.end(), cell);
      put_be16(out, static_cast<std::uint32_t>(found - cells.begin()) * index_unit);
      if (found == cells.end()) {
        cells.push_back(cell);
      }
    }
  }
  put_be32(out, static_cast<std::uint32_t>(cells.size() * kCellSize));
  for (const auto& cell : cells) {
    out.insert(out.end(), cell.begin(), cell.end());
  }
  out.insert(out.end(), song.sample_data.begin(), song.sample_data.end());
  return out;
}

}  // namespace

Bytes pack_propacker_10(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  const SongTracks split = split_tracks(song);
  Bytes out = propacker_front(song, split);
  for (const auto& track : split.tracks) {
    out.insert(out.end(), track.begin(), track.end());
  }
  out.insert(out.end(), song.sample_data.begin(), song.sample_data.end());
  return out;
}

Bytes pack_propacker_21(std::span<const std::uint8_t> module) { return pack_indexed(module, 1); }

Bytes pack_propacker_30(std::span<const std::uint8_t> module) { return pack_indexed(module, kCellSize); }

}  // namespace qvl::build
