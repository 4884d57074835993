#include "convert/samples.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "quarvel/layout.h"

namespace qvl {
namespace {

// Eight bytes, last first and made unsigned: a byte swap reverses a loaded
// word whatever the host's byte order.
inline void store_reversed_word(const std::uint8_t* source_end, std::uint8_t* target) {
  constexpr std::uint64_t kSignBits = 0x8080808080808080ULL;
  std::uint64_t word = 0;
  std::memcpy(&word, source_end - 8, 8);
  word = __builtin_bswap64(word) ^ kSignBits;
  std::memcpy(target, &word, 8);
}

}  // namespace

// target[k] = source[count - 1 - k] made unsigned. Thirty-two bytes at a
// time, as four independent words, which halves the loop's own work per
// byte against one word at a time. Kept in a function of its own so that
// the fuzzer's coverage build can leave this hot loop uninstrumented.
void store_reversed_unsigned(const std::uint8_t* source, std::size_t count, std::uint8_t* target) {
  std::size_t k = 0;
  for (; k + 32 <= count; k += 32) {
    const std::uint8_t* end = source + count - k;
    store_reversed_word(end, target + k);
    store_reversed_word(end - 8, target + k + 8);
    store_reversed_word(end - 16, target + k + 16);
    store_reversed_word(end - 24, target + k + 24);
  }
  for (; k + 8 <= count; k += 8) {
    store_reversed_word(source + count - k, target + k);
  }
  for (; k < count; ++k) {
    target[k] = flip_sample_sign(source[count - 1 - k]);
  }
}

void write_sample_data(InputStream& input, OutputStream& output, const SourceHeader& header,
                       const SamplePlacements& placements) {
  static_assert(kMaxStoredLength <= InputStream::kBlockSize &&
                kMaxStoredLength <= OutputStream::kBlockSize);
  static constexpr std::array<std::uint8_t, kParagraphSize> kZeros{};
  constexpr std::uint8_t kSilence = 0x80;

  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const SampleHeader& sample = header.samples[i];
    const SamplePlacement& placement = placements[i];
    output.write(std::span(kZeros).first(placement.alignment));
    input.skip(sample.unheard);

    const std::size_t stored = placement.stored_length;
    // The sample's own bytes that are stored; fewer when the input ends.
    const std::span<const std::uint8_t> own =
        input.peek(std::min<std::size_t>(sample.length, stored));
    // Stored last byte first, so positions that the sample's data does not
    // reach (a loop ending behind it, or the end of the input) come first.
    std::uint8_t* target = output.room(stored).data();
    const std::size_t missing = stored - own.size();
    std::memset(target, kSilence, missing);
    store_reversed_unsigned(own.data(), own.size(), target + missing);
    output.commit(stored);
    input.consume(own.size());
    // Bytes behind the stored length (behind a loop's end, or beyond what a
    // target can hold) are consumed so the next sample is read in place.
    input.skip(sample.length - own.size());
  }
}

}  // namespace qvl
