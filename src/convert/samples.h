// Sample data conversion: each sample's stored bytes go to the target last
// byte first and unsigned (exclusive-or 0x80), behind zero bytes that bring
// it to its paragraph boundary.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/placement.h"
#include "io/input_stream.h"
#include "io/output_stream.h"
#include "protracker/header.h"

namespace qvl {

// Reads every sample's whole source length, in order, and writes its
// alignment and its stored bytes. A stored byte that the sample's own data
// does not provide (a loop that ends behind the sample, or the end of the
// input) is silence.
// target[k] = source[count - 1 - k] with its sign flipped. Flipping twice
// gives the byte back, so the same turns stored bytes back into a
// ProTracker sample's.
void store_reversed_unsigned(const std::uint8_t* source, std::size_t count, std::uint8_t* target);

void write_sample_data(InputStream& input, OutputStream& output, const SourceHeader& header,
                       const SamplePlacements& placements);

}  // namespace qvl
