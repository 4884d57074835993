// Pha Packer: the samples' bytes first, then the patterns, their cells
// squeezed by runs.
//
//   0     31 sample records of 14 bytes: length in words, a byte unknown,
//         volume, loop start and loop length in words, the sample's offset
//         in the file (a longword), a byte unknown, and the finetune less
//         11 (0 for finetune 0)
//   434   14 bytes unknown
//   448   128 longwords: each position's pattern, by its offset in the file
//   960   the samples' bytes, in sample order
//   then  the patterns, one after another from the first position's up.
//         Cells are 4 bytes: the sample number, the note (1 to 36) × 2, the
//         effect, its parameter. A cell of 0xFF and n repeats the cell just
//         stored 0xFF - n more times down its channel.
//
// No field is known to hold the song length: positions behind the song
// name the lowest pattern, so the song runs to the last position that names
// another.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_pha_packer(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_pha_packer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

}  // namespace qvl
