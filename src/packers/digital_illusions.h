// Digital Illusions: 8-byte sample records (packed_bytes.h), one
// address a pattern, and cells of 1 to 3 bytes.
//
//   0     the number of sample records (a word, up to 31)
//   2     the offsets of the order list, of the patterns and of the
//         samples' bytes (longwords; the last two within the first 64 KiB)
//   14    the sample records, then each pattern's address (words), 0 to
//         the highest the order list names
//   then  the order list, ended by 0xFF, then the patterns: each 256 cells,
//         row by row, channel 1 first:
//           0xFF                  an empty cell
//           0sssssnn nnnneeee     sample s, note n (1 to 36, 0 for none) and
//                                 effect e, without a parameter
//           1sssssnn nnnneeee p   the same with the parameter p
//   then  the samples' bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_digital_illusions(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_digital_illusions(std::span<const std::uint8_t> file,
                               std::vector<std::uint8_t>& module);

}  // namespace qvl
