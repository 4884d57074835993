#include "packers/song_packer.h"

#include <array>

#include "packers/eureka_packer.h"
#include "packers/ice_tracker.h"
#include "packers/images_music_system.h"
#include "packers/promizer.h"
#include "packers/propacker.h"
#include "packers/unic_tracker.h"
#include "packers/wanton_packer.h"

namespace qvl {
namespace {

// One row a format. Each format's header declares its two functions.
constexpr std::array kSongPackers{
    // Named by a mark of their own.
    SongPacker{"Soundtracker 2.6", is_soundtracker_26, rebuild_track_tracker},
    SongPacker{"Ice Tracker", is_ice_tracker, rebuild_track_tracker},
    SongPacker{"Wanton Packer", is_wanton_packer, rebuild_wanton_packer},
    // Marked by the replay routine the song is saved with.
    SongPacker{"Promizer 1.8a", is_promizer_18a, rebuild_promizer_18a},
    SongPacker{"Promizer 1.0c", is_promizer_10c, rebuild_promizer_10c},
    // ProPacker's three share a header; the two that index a table of
    // cells are told by that table's size, which 1.0's tracks rarely fit.
    SongPacker{"ProPacker 2.1", is_propacker_21, rebuild_propacker_21},
    SongPacker{"ProPacker 3.0", is_propacker_30, rebuild_propacker_30},
    SongPacker{"ProPacker 1.0", is_propacker_10, rebuild_propacker_10},
    // A module's header with 3-byte cells behind it: Images Music System's
    // says where the samples start; UNIC's may carry a mark.
    SongPacker{"Images Music System", is_images_music_system, rebuild_images_music_system},
    SongPacker{"UNIC Tracker", is_unic_tracker, rebuild_unic_tracker},
    SongPacker{"Eureka Packer", is_eureka_packer, rebuild_eureka_packer},
    SongPacker{"UNIC Tracker 2", is_unic_tracker_2, rebuild_unic_tracker_2},
};

}  // namespace

std::span<const SongPacker> song_packers() { return kSongPackers; }

const SongPacker* find_song_packer(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  for (const SongPacker& packer : kSongPackers) {
    if (packer.matches(front, file_size)) {
      return &packer;
    }
  }
  return nullptr;
}

}  // namespace qvl
