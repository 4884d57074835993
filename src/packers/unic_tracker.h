// UNIC Tracker 1 and 2 (the second is also called Laxity Tracker): a
// ProTracker song with 3-byte cells (see three_byte_cells.h) and its own
// sample record.
//
//   UNIC 1: 0 the title (20 bytes); 20 31 sample records of 30 bytes;
//           950 the song length; 951 a byte; 952 the order table (128);
//           1080 "M.K.", "UNIC" or 4 zero bytes, or nothing: the patterns
//           then start at 1080
//   UNIC 2: no title and no mark: the records at 0, the song length at
//           930, the order table at 932, the patterns at 1060
//   then    patterns of 768 bytes, 0 to the highest entry of the order
//           table, then the samples' bytes.
//
//   a record: the name (20 bytes); the finetune as a signed word, negated;
//   the length, a zero byte, the volume, the loop start and length, in
//   words. Many files hold loop starts at half their value: a loop start
//   that still fits when doubled is doubled, as the players of these files
//   do.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

// UNIC 1 with any mark but ProTracker's, and with ProTracker's "M.K.",
// which the recognition step looks at in different places.
bool is_unic_tracker(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool is_unic_tracker_with_protracker_mark(std::span<const std::uint8_t> front,
                                          std::uint64_t file_size);
bool rebuild_unic_tracker(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

bool is_unic_tracker_2(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_unic_tracker_2(std::span<const std::uint8_t> file,
                            std::vector<std::uint8_t>& module);

}  // namespace qvl
