// Sample data conversion: each sample's stored bytes go to the target last
// byte first and unsigned (exclusive-or 0x80), behind zero bytes that bring
// it to its paragraph boundary.
#pragma once

#include <cstdint>

#include "io/input_stream.h"
#include "io/output_stream.h"
#include "source_module/source_header.h"
#include "target_module/placement.h"

namespace qvl {

inline std::uint8_t to_unsigned_sample(std::uint8_t signed_byte) { return signed_byte ^ 0x80; }

// Reads every sample's whole source length, in order, and writes its
// alignment and its stored bytes. A stored byte that the sample's own data
// does not provide (a loop that ends behind the sample, or the end of the
// input) is silence.
void write_sample_data(InputStream& input, OutputStream& output, const SourceHeader& header,
                       const SamplePlacements& placements);

}  // namespace qvl
