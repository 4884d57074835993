// Titanics Player: 15 samples named by their addresses, and patterns
// stored as lists of the cells that are not empty.
//
//   0     15 sample records of 12 bytes: the address of the sample's bytes
//         (0 for none), its length, a zero byte (no finetune), the volume,
//         the loop start and loop length, in words
//   180   each position's pattern address (words), then 0xFFFF
//   then  the patterns, each a list of 4-byte events: a byte whose bit 7
//         marks the last event and whose bits 0 to 6 count the rows from
//         the event before (0 for the first, which is on row 0); the
//         channel (bits 6-7) and the note number (bits 0-5, 0 for none);
//         the sample (below 16) and the effect; the parameter
//   then  the samples' bytes, at their addresses.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_titanics_player(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_titanics_player(std::span<const std::uint8_t> file,
                             std::vector<std::uint8_t>& module);

}  // namespace qvl
