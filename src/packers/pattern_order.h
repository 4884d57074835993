// Many packers keep no pattern numbers: an order position names the four
// tracks it plays, or the place where its pattern is stored. The rebuilt
// module numbers the distinct ones in the order in which they first play,
// which gives the patterns a ProTracker module would hold, less those that
// no position plays.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "packers/rebuilt_module.h"
#include "protracker/header.h"

namespace qvl {

// Fills header's song length and order table from positions (at most 128)
// and returns the distinct keys, pattern 0's first. Behind the song length
// the order table holds 0.
template <typename Key>
std::vector<Key> number_patterns(std::span<const Key> positions, SourceHeader& header) {
  std::vector<Key> patterns;
  header.orders = {};
  header.song_length = static_cast<std::uint8_t>(positions.size());
  for (std::size_t position = 0; position < positions.size() && position < kOrderCount;
       ++position) {
    std::size_t number = 0;
    while (number < patterns.size() && !(patterns[number] == positions[position])) {
      ++number;
    }
    if (number == patterns.size()) {
      patterns.push_back(positions[position]);
    }
    header.orders[position] = static_cast<std::uint8_t>(number);
  }
  return patterns;
}

// Where the cell of a row and channel stands among patterns of the plain
// layout.
constexpr std::size_t cell_offset(std::size_t pattern, std::size_t row, std::size_t channel) {
  return pattern * kPatternSize + (row * kChannelCount + channel) * kCellSize;
}

// The four tracks (one a channel) that an order position plays.
using TrackSet = std::array<std::uint8_t, kChannelCount>;

// The patterns of a song kept as tracks, into module, whose header gets the
// song length and order table. cell_at(track, row, cell) writes the plain
// 4-byte cell of a track's row and says false when that cell is damaged
// or outside the file.
template <typename CellAt>
bool rebuild_track_patterns(std::span<const TrackSet> positions, CellAt cell_at,
                            RebuiltSong& module) {
  const std::vector<TrackSet> patterns = number_patterns(positions, module.header);
  module.patterns.assign(patterns.size() * kPatternSize, 0);
  for (std::size_t pattern = 0; pattern < patterns.size(); ++pattern) {
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
      for (std::size_t row = 0; row < kRowCount; ++row) {
        if (!cell_at(patterns[pattern][channel], row,
                     module.patterns.data() + cell_offset(pattern, row, channel))) {
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace qvl
