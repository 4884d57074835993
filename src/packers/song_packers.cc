#include "packers/song_packer.h"

#include "packers/the_player.h"
#include "packers/the_player_4.h"

namespace qvl {
namespace {

// One row a format, in the order they are tried. Each format's header
// declares its two functions.
constexpr SongPacker kSongPackers[] = {
    // Tried as another player reads them: 5.0A's order list holds even
    // numbers only, and each version's tracks read as no other's.
    {"The Player 5.0A", is_the_player_50a, rebuild_the_player_50a},
    {"The Player 6.0A", is_the_player_60a, rebuild_the_player_60a},
    {"The Player 6.1A", is_the_player_61a, rebuild_the_player_61a},
    // Each told by its mark alone.
    {"The Player 4.0A", is_the_player_40a, rebuild_the_player_4},
    {"The Player 4.0B", is_the_player_40b, rebuild_the_player_4},
    {"The Player 4.1A", is_the_player_41a, rebuild_the_player_4},
};

}  // namespace

std::span<const SongPacker> song_packers() { return kSongPackers; }

const SongPacker* find_song_packer(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  if (file_size > kLargestPackedSongSize) {
    return nullptr;
  }
  for (const SongPacker& packer : kSongPackers) {
    if (packer.matches(front, file_size)) {
      return &packer;
    }
  }
  return nullptr;
}

}  // namespace qvl
