#include "target_module/samples.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "target_module/target_layout.h"

namespace qvl {
namespace {

// The hot loop of the sample block, kept in a function of its own so that
// the fuzzer's coverage build can leave it uninstrumented.
void store_reversed_unsigned(const std::uint8_t* source, std::size_t count,
                             std::uint8_t* target) {
  for (std::size_t k = 0; k < count; ++k) {
    target[k] = to_unsigned_sample(source[count - 1 - k]);
  }
}

}  // namespace

void write_sample_data(InputStream& input, OutputStream& output, const SourceHeader& header,
                       const SamplePlacements& placements) {
  static constexpr std::array<std::uint8_t, kParagraphSize> kZeros{};
  // One sample's source bytes, then the same bytes as the target stores them.
  std::vector<std::uint8_t> source(kMaxStoredLength);
  std::vector<std::uint8_t> target(kMaxStoredLength);

  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const SampleHeader& sample = header.samples[i];
    const SamplePlacement& placement = placements[i];
    output.write(std::span(kZeros).first(placement.alignment));

    const std::size_t stored = placement.stored_length;
    const std::size_t own = std::min<std::size_t>(sample.length, stored);
    input.read(std::span(source).first(own));
    std::fill(source.begin() + static_cast<std::ptrdiff_t>(own),
              source.begin() + static_cast<std::ptrdiff_t>(stored), 0);
    // Bytes behind the stored length (behind a loop's end, or beyond what a
    // target can hold) are consumed so the next sample is read in place.
    input.skip(sample.length - own);

    store_reversed_unsigned(source.data(), stored, target.data());
    output.write(std::span(target).first(stored));
  }
}

}  // namespace qvl
