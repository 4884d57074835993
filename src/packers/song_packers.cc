#include "packers/song_packer.h"

#include <array>

#include "packers/promizer.h"
#include "packers/propacker.h"

namespace qvl {
namespace {

// One row a format. Each format's header declares its two functions.
constexpr std::array kSongPackers{
    // Marked by the replay routine the song is saved with.
    SongPacker{"Promizer 1.8a", is_promizer_18a, rebuild_promizer_18a},
    SongPacker{"Promizer 1.0c", is_promizer_10c, rebuild_promizer_10c},
    // ProPacker's three share a header; the two that index a table of
    // cells are told by that table's size, which 1.0's tracks rarely fit.
    SongPacker{"ProPacker 2.1", is_propacker_21, rebuild_propacker_21},
    SongPacker{"ProPacker 3.0", is_propacker_30, rebuild_propacker_30},
    SongPacker{"ProPacker 1.0", is_propacker_10, rebuild_propacker_10},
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
