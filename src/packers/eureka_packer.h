// Eureka Packer: a ProTracker module's header (title, sample records,
// song length, restart byte, order table) with its patterns stored as
// tracks of one channel each, shared where equal and squeezed row by row.
//
//   1080  the offset of the samples' bytes, a longword
//   1084  for each pattern, 0 to the highest entry of the order table, the
//         offsets in the file of its 4 tracks, words
//   then  the tracks, each 64 rows of codes:
//           00xxxxxx  a whole cell: this byte and 3 more
//           01..eeee  no note, effect e: its parameter follows
//           10..ssss  a note without effect, the sample's low nibble s:
//                     the cell's first 2 bytes follow
//           11nnnnnn  n + 1 empty rows
//   then  the samples' bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_eureka_packer(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_eureka_packer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

}  // namespace qvl
