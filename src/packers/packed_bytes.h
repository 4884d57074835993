// Reading the bytes of a packed song, in which every count, offset and
// length comes from the file itself: each is checked against the bytes
// there are before it is used, so that a damaged or cut file is refused
// rather than read past its end. Also the pieces that several packers'
// layouts share: the 8-byte sample record that replaced ProTracker's
// 30-byte one, and the sample data copied behind the patterns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "packers/rebuilt_module.h"
#include "protracker/header.h"

namespace qvl {

using PackedBytes = std::span<const std::uint8_t>;

// Whether bytes [offset, offset + size) lie inside bytes.
constexpr bool holds(PackedBytes bytes, std::uint64_t offset, std::uint64_t size) {
  return offset <= bytes.size() && size <= bytes.size() - offset;
}

inline std::uint32_t decode_be32(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

// The sample record that ProTracker's 30-byte one shrinks to without its
// name: length, finetune, volume, loop start and loop length, the three
// words counting 2-byte units.
inline constexpr std::size_t kPackedSampleSize = 8;

// A record as a SampleHeader, lengths in bytes, without a name. A loop of
// no words (which some packers write for "no loop") becomes ProTracker's
// loop of one word.
SampleHeader decode_packed_sample(const std::uint8_t* bytes);

// Whether a sample's fields hold what a tracker can give them: a finetune
// up to 15, a volume up to 64, a loop that starts inside the sample.
bool is_plausible_sample(const SampleHeader& sample);

// Copies the samples' bytes, which lie one after another from offset on,
// behind the patterns of module. False when the file ends before them.
bool copy_sample_data(PackedBytes file, std::uint64_t offset, RebuiltModule& module);

}  // namespace qvl
