// The Player 4.0A, 4.0B and 4.1A, the replay routine's earlier layout,
// always behind its mark "P40A", "P40B" or "P41A": a set of four tracks for
// every position of the song, each track 64 rows of 4-byte items (a cell,
// then the number of empty rows behind it, or of its repeats), or a
// reference to a run of items elsewhere in the track data. Words and
// longwords are big-endian:
//   0   mark
//   4   byte   patterns the song was made of (not needed)
//   5   byte   positions, 1 to 127
//   6   byte   samples, 0 to 31
//   7   byte   0
//   8   long   where the track data starts, less 4
//   12  long   where the track table starts, less 4
//   16  long   where the sample data starts
//   20  16 bytes a sample: its start in the sample data (long), length
//       (words), loop start in the sample data (long), loop length (words),
//       then 4.0A/4.0B: finetune × 74 (word), 0, volume;
//              4.1A: 0, volume, finetune × 74 (word)
//   track table: four words a position, from the start of the track data
//
// The offsets are taken as Debian's xmp reads them, the only reader of
// this layout at hand. What cannot come back: the title, the sample names,
// the restart byte, the order list's reuse of patterns (each position
// becomes a pattern of its own), effect 8, and the second nibble of a
// volume slide that has both.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_the_player_40a(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool is_the_player_40b(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool is_the_player_41a(std::span<const std::uint8_t> front, std::uint64_t file_size);

bool rebuild_the_player_4(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

}  // namespace qvl
