// Packers that name each position's pattern, and each sample, by its
// address in the file (Zen Packer, Titanics Player): the patterns numbered
// in the order they first play, each read from its address, and the
// samples' bytes gathered from theirs.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "packers/packed_bytes.h"
#include "packers/pattern_order.h"

namespace qvl {

// The patterns that positions (addresses) name into module, whose header
// gets the song length and order table; read_pattern(address, pattern)
// fills one pattern's 1024 bytes and says false when it does not read.
template <typename Address, typename ReadPattern>
bool rebuild_addressed_patterns(std::span<const Address> positions, ReadPattern read_pattern,
                                RebuiltModule& module) {
  const std::vector<Address> patterns = number_patterns(positions, module.header);
  module.patterns.assign(patterns.size() * kPatternSize, 0);
  for (std::size_t pattern = 0; pattern < patterns.size(); ++pattern) {
    if (!read_pattern(patterns[pattern], module.patterns.data() + pattern * kPatternSize)) {
      return false;
    }
  }
  return true;
}

// Each sample's bytes from its address (its length as the header has it),
// one after another. False when one lies outside the file.
inline bool copy_addressed_samples(std::span<const std::uint8_t> file, std::span<const std::uint32_t> addresses,
                                   RebuiltModule& module) {
  module.sample_data.clear();
  for (std::size_t i = 0; i < addresses.size() && i < kSampleCount; ++i) {
    const std::uint32_t length = module.header.samples[i].length;
    if (!packed::has_bytes(file, addresses[i], length)) {
      return false;
    }
    const auto from = file.begin() + addresses[i];
    module.sample_data.insert(module.sample_data.end(), from, from + length);
  }
  return true;
}

}  // namespace qvl
