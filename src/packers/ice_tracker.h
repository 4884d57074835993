// Soundtracker 2.6 (mark "MTN\0") and Ice Tracker (mark "IT10"): 31-sample
// trackers that store tracks of one channel each, every order position
// naming the four it plays.
//
//   0     the title, 31 sample records of 30 bytes, as a module has them
//   950   the song length
//   951   the number of tracks
//   952   128 positions of 4 track numbers, channel 1 first
//   1464  the mark
//   1468  the tracks: 64 ProTracker cells each
//   then  the samples' bytes.
//
// Their cells are ProTracker's, but they play fewer effects: the rebuilt
// module drops effects 5 to 9 and the extended effects other than the
// filter, which they ignore, and gives Fxy (a speed of x in them, never a
// tempo; with two digits, the speeds x and y by turns) as the speed x.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_soundtracker_26(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool is_ice_tracker(std::span<const std::uint8_t> front, std::uint64_t file_size);
// Both formats.
bool rebuild_track_tracker(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

}  // namespace qvl
