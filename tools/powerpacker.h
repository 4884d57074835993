// Writes PowerPacker ("PP20") streams for the tests and the fuzzer's seeds:
// the whole input as one literal run, which is the simplest stream a
// PowerPacker decruncher reads. Nothing is compressed; the unpacking
// library proves its own decruncher, this proves that qvlconv hands it a
// PowerPacker stream and converts what comes out.
//
// The stream: "PP20", four offset widths, the crunched longwords, and a
// last longword with the unpacked size (24 bits) and the count of padding
// bits. The decruncher reads bits from the end towards the start, each
// byte from its lowest bit, each value from its highest bit, and writes the
// output from its end: one 0 bit (a literal run follows), the run length
// less one in 2-bit parts (3 means another part follows), then the bytes,
// last byte first.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl::build {

// At most 2^24 - 1 bytes, at least 1.
std::vector<std::uint8_t> powerpack_literally(std::span<const std::uint8_t> bytes);

}  // namespace qvl::build
