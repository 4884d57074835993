// Promizer 1.0c and 1.8a: a song saved together with its replay routine,
// whose opening instructions start the file. Behind the routine, from a
// base offset (4452 in 1.0c, 4456 in 1.8a):
//
//   base       where the samples' bytes start, counted from base + 4
//   base + 4   the size of the pattern data
//   base + 8   31 sample records of 8 bytes (no names, no title)
//   base + 256 the song length × 4 (a word)
//   base + 258 128 longwords: each position's pattern, by its offset in
//              the pattern data (1.8a; 1.0c's grow likewise as the
//              patterns are stored, from a base not known)
//   base + 770 the pattern data: rows of 4 words, each the number of a cell
//              in the table of distinct cells that follows the pattern data.
//              A pattern ends after 64 rows, or after the first row that
//              holds a position jump (B) or a pattern break (D).
//
// A note is stored as the period that its sample's finetune gives it: the
// period at the note's place in that finetune's table, the sample being
// the last one the channel named, in the order the patterns are stored.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_promizer_10c(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_promizer_10c(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

bool is_promizer_18a(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_promizer_18a(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

}  // namespace qvl
