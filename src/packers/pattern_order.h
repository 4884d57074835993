// Many packers keep no pattern numbers: an order position names the four
// tracks it plays, or the place where its pattern is stored. The rebuilt
// module numbers the distinct ones in the order in which they first play,
// which gives the patterns a ProTracker module would hold, less those that
// no position plays.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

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

}  // namespace qvl
