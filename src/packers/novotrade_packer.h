// Novotrade Packer: a ProTracker song in chunks, with only the samples
// that have bytes described and the empty cells of each row left out.
//
//   0     "MODU", the title (16 bytes)
//   20    where "BODY" stands, less 4 (a word)
//   22    the number of sample records, the song length, the number of
//         patterns (words)
//   28    the size of the body: "SAMP" stands that far behind it, less 4
//   30    the sample records, 8 bytes each: the sample's number less 1,
//         its volume, then its length, loop start and loop length in words
//   then  the order list (a word each), each pattern's offset in the body
//         (a word each), "BODY", the patterns: each row a word whose bits
//         0 to 3 say which channels' cells follow, then those 4-byte cells;
//         "SAMP", the samples' bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_novotrade_packer(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_novotrade_packer(std::span<const std::uint8_t> file,
                              std::vector<std::uint8_t>& module);

}  // namespace qvl
