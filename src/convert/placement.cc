#include "convert/placement.h"

#include <algorithm>

#include "quarvel/layout.h"

namespace qvl {

std::uint32_t wanted_stored_length(const SampleHeader& sample) {
  return has_loop(sample) ? sample.loop_start + sample.loop_length : sample.length;
}

std::uint32_t place_samples(const SourceHeader& header, SamplePlacements& placements) {
  std::array<std::uint32_t, kSampleCount> stored{};
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const std::uint32_t wanted = wanted_stored_length(header.samples[i]);
    placements[i].shortened = wanted > kMaxStoredLength;
    placements[i].stored_length = static_cast<std::uint16_t>(std::min(wanted, kMaxStoredLength));
    stored[i] = placements[i].stored_length;
  }
  const SampleSlots slots = lay_out_samples(header.highest_pattern, stored);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    placements[i].alignment = slots.alignment[i];
    placements[i].start_paragraph = start_paragraph_of(slots.offset[i]);
  }
  return slots.end;
}

}  // namespace qvl
