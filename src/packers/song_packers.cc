#include "packers/song_packer.h"

#include "packers/eureka_packer.h"
#include "packers/ice_tracker.h"
#include "packers/images_music_system.h"
#include "packers/promizer.h"
#include "packers/propacker.h"
#include "packers/the_player.h"
#include "packers/the_player_4.h"
#include "packers/unic_tracker.h"
#include "packers/wanton_packer.h"

namespace qvl {
namespace {

// One row a format, in the order they are tried. Each format's header
// declares its two functions.
constexpr SongPacker kSongPackers[] = {
    // Formats that keep a module's header (find_marked_song_packer).
    {"Soundtracker 2.6", is_soundtracker_26, rebuild_track_tracker},
    {"Ice Tracker", is_ice_tracker, rebuild_track_tracker},
    {"Wanton Packer", is_wanton_packer, rebuild_wanton_packer},
    // Images Music System's header says where the samples start, Eureka
    // Packer's where each track does; UNIC's may carry a mark, and is told
    // from a module by its size.
    {"Images Music System", is_images_music_system, rebuild_images_music_system},
    {"Eureka Packer", is_eureka_packer, rebuild_eureka_packer},
    {"UNIC Tracker", is_unic_tracker, rebuild_unic_tracker},
    // Tried as another player reads them: 5.0A's order list holds even
    // numbers only, and each version's tracks read as no other's.
    {"The Player 5.0A", is_the_player_50a, rebuild_the_player_50a},
    {"The Player 6.0A", is_the_player_60a, rebuild_the_player_60a},
    {"The Player 6.1A", is_the_player_61a, rebuild_the_player_61a},
    // Each told by its mark alone.
    {"The Player 4.0A", is_the_player_40a, rebuild_the_player_4},
    {"The Player 4.0B", is_the_player_40b, rebuild_the_player_4},
    {"The Player 4.1A", is_the_player_41a, rebuild_the_player_4},
    // Marked by the replay routine the song is saved with.
    {"Promizer 1.8a", is_promizer_18a, rebuild_promizer_18a},
    {"Promizer 1.0c", is_promizer_10c, rebuild_promizer_10c},
    // ProPacker's three share a header; the two that index a table of
    // cells are told by that table's size, which 1.0's tracks rarely fit.
    {"ProPacker 2.1", is_propacker_21, rebuild_propacker_21},
    {"ProPacker 3.0", is_propacker_30, rebuild_propacker_30},
    {"ProPacker 1.0", is_propacker_10, rebuild_propacker_10},
    // UNIC 2 has no title, and its records start the file.
    {"UNIC Tracker 2", is_unic_tracker_2, rebuild_unic_tracker_2},
};

// The rows above that find_marked_song_packer tries.
constexpr std::size_t kMarkedRows = 6;

const SongPacker* find_in(std::span<const SongPacker> packers, std::span<const std::uint8_t> front,
                          std::uint64_t file_size) {
  if (file_size > kLargestPackedSongSize) {
    return nullptr;
  }
  for (const SongPacker& packer : packers) {
    if (packer.matches(front, file_size)) {
      return &packer;
    }
  }
  return nullptr;
}

}  // namespace

std::span<const SongPacker> song_packers() { return kSongPackers; }

const SongPacker* find_song_packer(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  return find_in(kSongPackers, front, file_size);
}

const SongPacker* find_marked_song_packer(std::span<const std::uint8_t> front,
                                          std::uint64_t file_size) {
  return find_in(std::span(kSongPackers).first(kMarkedRows), front, file_size);
}

}  // namespace qvl
