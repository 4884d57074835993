// Where each sample's bytes lie in the target: computed once from the source
// header, then used both for the sample table and for writing the samples,
// so the two can never disagree.
#pragma once

#include <array>
#include <cstdint>

#include "protracker/header.h"

namespace qvl {

struct SamplePlacement {
  std::uint8_t alignment = 0;         // zero bytes before the sample, 0 to 15
  std::uint16_t start_paragraph = 0;  // file offset of its first byte / 16, low 16 bits
  std::uint16_t stored_length = 0;    // bytes the target holds for it
  bool shortened = false;             // the sample is longer than a target can hold
};

using SamplePlacements = std::array<SamplePlacement, kSampleCount>;

// A looping sample keeps its bytes up to the end of its loop, any other its
// whole length.
std::uint32_t wanted_stored_length(const SampleHeader& sample);

// Fills placements for samples 1 to 31 and returns the offset behind the
// last sample, which is the size of the whole target.
std::uint32_t place_samples(const SourceHeader& header, SamplePlacements& placements);

}  // namespace qvl
