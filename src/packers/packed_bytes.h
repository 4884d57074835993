// Pieces that the layouts of ProPacker, Promizer, Pha Packer, NoiseRunner,
// Hornet Packer and Kefrens Sound Machine share beside packed_fields.h's:
// the 8-byte sample record that replaced ProTracker's 30-byte one, what a
// sample's fields may hold, and the sample data copied behind the
// patterns, checked against the bytes there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "packers/packed_fields.h"
#include "packers/rebuilt_module.h"
#include "protracker/header.h"

namespace qvl {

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
bool copy_sample_data(std::span<const std::uint8_t> file, std::uint64_t offset, RebuiltModule& module);

namespace packed {

// The module's bytes into module, with the samples' bytes taken from
// samples_at on; false when the file ends before them (a cut file, which
// the layouts' tests still take as theirs, to be refused as damaged).
bool assemble_with_samples(RebuiltModule& rebuilt, Bytes file, std::size_t samples_at,
                           std::vector<std::uint8_t>& module);

}  // namespace packed

}  // namespace qvl
