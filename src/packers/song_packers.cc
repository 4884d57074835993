#include "packers/song_packer.h"

#include <array>

#include "packers/noisepacker.h"
#include "packers/prorunner.h"
#include "packers/tracker_packer.h"

namespace qvl {
namespace {

// One row a format. Each format's header declares its two functions.
// Formats with a tag of their own come first; Tracker Packer 2's tag begins
// with version 1's, and NoisePacker 2 is the stricter reading of version 1.
constexpr std::array kSongPackers{
    SongPacker{"ProRunner 1", matches_prorunner1, rebuild_prorunner1},
    SongPacker{"ProRunner 2", matches_prorunner2, rebuild_prorunner2},
    SongPacker{"Tracker Packer 3", matches_tracker_packer3, rebuild_tracker_packer3},
    SongPacker{"Tracker Packer 2", matches_tracker_packer2, rebuild_tracker_packer2},
    SongPacker{"Tracker Packer 1", matches_tracker_packer1, rebuild_tracker_packer1},
    SongPacker{"NoisePacker 2", matches_noisepacker2, rebuild_noisepacker2},
    SongPacker{"NoisePacker 1", matches_noisepacker1, rebuild_noisepacker1},
    SongPacker{"NoisePacker 3", matches_noisepacker3, rebuild_noisepacker3},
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
