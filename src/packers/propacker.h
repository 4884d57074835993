// ProPacker 1.0, 2.1 and 3.0: a song kept as tracks of one channel each,
// every order position naming four of them.
//
//   0     31 sample records of 8 bytes (no names, no title)
//   248   song length, then the restart byte
//   250   the track of each position: 128 bytes for channel 1, then 2, 3, 4
//   762   the tracks, numbered 0 to the highest named anywhere in the list:
//         1.0: 64 plain 4-byte cells each;
//         2.1: 64 words each, the number of a cell in the table of cells;
//         3.0: the same words, each the cell's byte offset in that table
//   then  (2.1, 3.0) the table's size in bytes (a longword) and the table
//         of distinct 4-byte cells
//   then  the samples' bytes, in sample order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_propacker_10(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_propacker_10(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

bool is_propacker_21(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_propacker_21(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

bool is_propacker_30(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_propacker_30(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

}  // namespace qvl
