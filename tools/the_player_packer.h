// Writes a plain 31-sample, 4-channel module in The Player's layouts (5.0A,
// 6.0A, 6.1A) for the tests and the fuzzer's seeds, as that player's
// converter does: the samples that the song plays, numbered anew and cut at
// their loop's end, a sample whose bytes another holds stored as a
// reference to it, each track written once however many patterns use it,
// empty and repeated rows counted, and in 6.1A a run of rows that the track
// already holds written as a reference back to them.
//
// Only what the song plays is kept: rows behind a pattern break are
// dropped; a period off the note table becomes its nearest note; effect 8
// is dropped; a volume slide keeps its first non-zero nibble.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl::build {

enum class ThePlayerVersion { v50a, v60a, v61a };

struct ThePlayerOptions {
  ThePlayerVersion version = ThePlayerVersion::v61a;
  bool mark = false;   // write "P50A", "P60A" or "P61A" in front
  bool delta = false;  // store sample bytes as differences
  // 6.1A: write runs of rows the track already holds as references back.
  bool references = true;
  // Store a sample whose bytes another holds as a reference to that one.
  bool shared_samples = true;
};

std::vector<std::uint8_t> pack_the_player(std::span<const std::uint8_t> module,
                                          const ThePlayerOptions& options);

// The Player 4.x: behind its mark, four tracks for each position, each
// track 64 rows; every sample up to the last that has bytes, whole.
enum class ThePlayer4Version { v40a, v40b, v41a };

std::vector<std::uint8_t> pack_the_player_4(std::span<const std::uint8_t> module,
                                            ThePlayer4Version version);

}  // namespace qvl::build
