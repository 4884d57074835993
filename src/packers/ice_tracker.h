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
// Ice Tracker's Fxy with two non-zero digits alternates two speeds, which a
// ProTracker module cannot say: the rebuilt module keeps the cell as it is,
// where ProTracker reads it as a tempo.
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
