// StarTrekker Packer: a ProTracker song with its sample names, restart
// byte and unused patterns dropped, and its cells squeezed.
//
//   the title (20 bytes); 31 sample records (packed_bytes.h); the order
//   list's size in bytes (a word, 4 a position), a zero word; 128 pattern
//   offsets (longwords, from the start of the pattern data; 0 behind the
//   last position); the sample data's offset (a longword, from the same
//   start); the patterns; the samples.
//
// A pattern is 256 cells, row by row: an empty cell is the byte 0x80, any
// other its 4 bytes with the sample number's bits moved: bits 2-4 in the
// first byte's high nibble, bits 0-1 in the third byte's two top bits. The
// positions that share an offset play one pattern, numbered here in the
// order the song first plays them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_startrekker_packer(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_startrekker_packer(std::span<const std::uint8_t> file,
                                std::vector<std::uint8_t>& module);

}  // namespace qvl
