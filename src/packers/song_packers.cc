#include "packers/song_packer.h"

#include "packers/noisepacker.h"
#include "packers/prorunner.h"
#include "packers/the_player.h"
#include "packers/the_player_4.h"
#include "packers/tracker_packer.h"

namespace qvl {
namespace {

// One row a format, in the order they are tried. Each format's header
// declares its two functions. Formats with a tag of their own come first
// (Tracker Packer 2's tag begins with version 1's), then those without, as
// another player tries them: NoisePacker 2 is the stricter reading of
// version 1.
constexpr SongPacker kSongPackers[] = {
    {"ProRunner 1", matches_prorunner1, rebuild_prorunner1, true},
    {"ProRunner 2", matches_prorunner2, rebuild_prorunner2, true},
    {"Tracker Packer 3", matches_tracker_packer3, rebuild_tracker_packer3, true},
    {"Tracker Packer 2", matches_tracker_packer2, rebuild_tracker_packer2, true},
    {"Tracker Packer 1", matches_tracker_packer1, rebuild_tracker_packer1, true},
    // Each told by its mark alone.
    {"The Player 4.0A", is_the_player_40a, rebuild_the_player_4, true},
    {"The Player 4.0B", is_the_player_40b, rebuild_the_player_4, true},
    {"The Player 4.1A", is_the_player_41a, rebuild_the_player_4, true},
    // 5.0A's order list holds even numbers only, and each version's tracks
    // read as no other's.
    {"The Player 5.0A", is_the_player_50a, rebuild_the_player_50a},
    {"The Player 6.0A", is_the_player_60a, rebuild_the_player_60a},
    {"The Player 6.1A", is_the_player_61a, rebuild_the_player_61a},
    {"NoisePacker 2", matches_noisepacker2, rebuild_noisepacker2},
    {"NoisePacker 1", matches_noisepacker1, rebuild_noisepacker1},
    {"NoisePacker 3", matches_noisepacker3, rebuild_noisepacker3},
};

}  // namespace

std::span<const SongPacker> song_packers() { return kSongPackers; }

const SongPacker* find_song_packer(std::span<const std::uint8_t> front, std::uint64_t file_size,
                                   bool tagged_only) {
  if (file_size > kLargestPackedSongSize) {
    return nullptr;
  }
  for (const SongPacker& packer : kSongPackers) {
    if ((packer.tagged || !tagged_only) && packer.matches(front, file_size)) {
      return &packer;
    }
  }
  return nullptr;
}

}  // namespace qvl
