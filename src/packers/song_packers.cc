#include "packers/song_packer.h"

#include <array>

namespace qvl {
namespace {

// One row a format. Each format's header declares its two functions.
constexpr std::array<SongPacker, 0> kSongPackers{};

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
