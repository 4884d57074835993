// Zen Packer: patterns stored as lists of their cells that are not empty,
// named by their addresses, and samples named by theirs.
//
//   0     the address of the list of positions (a longword)
//   4     the number of distinct patterns less 1, then the song length
//   6     31 sample records of 16 bytes: 72 times the finetune (a word), a
//         byte, the volume, the length and the loop length in words, the
//         address of the sample's bytes and of its loop (longwords)
//   then  the patterns, each a list of 4-byte entries up to and with the
//         one for its last cell: the cell's number (row × 4 + channel),
//         twice the note number with bit 0 the sample's bit 4, the
//         sample's low nibble and the effect, the parameter
//   then  at the list's address, each position's pattern address
//         (longwords), then 0xFFFFFFFF; the samples' bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_zen_packer(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_zen_packer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

}  // namespace qvl
