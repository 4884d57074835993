/*
 * Decides how many bytes of each sample are stored and where they land, by walking one running
 * offset from the end of the pattern block through the samples in order. The header and sample
 * writers both take their numbers from here.
 */
#include "target_module/placement.h"

#include <algorithm>

#include "target_module/target_layout.h"

namespace qvl {

std::uint32_t wanted_stored_length(const SampleHeader& sample) {
  // A looped sample is kept up to its loop end: start 200 and length 300 store 500 bytes, even of
  // a 1000-byte sample.
  if (sample.loop_length > 2) {
    return sample.loop_start + sample.loop_length;
  }
  return sample.length;
}

std::uint32_t sample_block_offset(std::uint8_t highest_pattern) {
  return static_cast<std::uint32_t>(kTargetHeaderSize + kPatternSize * (highest_pattern + 1U));
}

std::uint32_t place_samples(const SourceHeader& header, SamplePlacements& placements) {
  std::uint32_t offset = sample_block_offset(header.highest_pattern);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    SamplePlacement& placement = placements[i];
    const std::uint32_t wanted = wanted_stored_length(header.samples[i]);
    placement.shortened = wanted > kMaxStoredLength;
    placement.stored_length = static_cast<std::uint16_t>(std::min(wanted, kMaxStoredLength));
    // Offset 1972 is 4 past a boundary, so 12 zero bytes bring it to 1984, paragraph 124.
    const std::uint32_t past_boundary = offset % kParagraphSize;
    placement.alignment =
        static_cast<std::uint8_t>(past_boundary == 0 ? 0 : kParagraphSize - past_boundary);
    offset += placement.alignment;
    placement.start_paragraph = static_cast<std::uint16_t>(offset / kParagraphSize);
    offset += placement.stored_length;
  }
  return offset;
}

}  // namespace qvl
