// The Player 5.0A, 6.0A and 6.1A: a replay routine for demos whose
// converter stores a ProTracker song as tracks, one byte stream a channel
// and pattern, in which a note takes two to four bytes, empty rows and
// repeated rows are counted, and a run of rows may be taken from earlier
// in the stream. Samples are cut at their loop's end, unused ones are
// dropped and the rest numbered anew, and the sample bytes may be stored
// as differences (8-bit delta).
//
// The layout, words big-endian, behind an optional mark "P50A", "P60A" or
// "P61A" (offsets count from behind the mark):
//   0   word   where the sample data starts
//   2   byte   stored patterns, 1 to 127
//   3   byte   stored samples, 1 to 31; bit 7: delta samples; bit 6:
//              4-bit packed samples (6.0A and 6.1A), not taken here
//   4   6 bytes a sample: length word (0xFFxx: the bytes of sample
//       0xFFFF - word, an earlier one), finetune, volume, loop start word
//       (0xFFFF: no loop; a loop runs to the sample's end)
//   then four words a pattern: where each channel's track starts, counted
//       from the start of the track data
//   then the order list, ended by 0xFF (5.0A: each entry twice the pattern
//       number), then the track data, then the sample data
//
// What cannot come back: the title, the sample names, the restart byte,
// unused samples and their numbers, the bytes behind a loop's end, rows
// behind a pattern break, effect 8, and the second nibble of a volume
// slide that has both.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_the_player_50a(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool is_the_player_60a(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool is_the_player_61a(std::span<const std::uint8_t> front, std::uint64_t file_size);

bool rebuild_the_player_50a(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);
bool rebuild_the_player_60a(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);
bool rebuild_the_player_61a(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

}  // namespace qvl
