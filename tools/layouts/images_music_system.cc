// Images Music System: a module's front, its restart byte 0, the samples'
// offset where the signature stood, and 3-byte cells (see
// src/packers/images_music_system.cc).
#include "test_layouts.h"

namespace qvl::build {
namespace {

Bytes pack(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  Bytes out = module_front(module);
  out[kRestartOffset] = 0;
  // As real songs may hold it: an entry behind the song length that names
  // a stored pattern.
  if (song.header.song_length < kOrderCount) {
    out[kOrderTableOffset + song.header.song_length] = song.header.orders[0];
  }
  put_be32(out, static_cast<std::uint32_t>(kSourceHeaderSize +
                                           song.patterns.size() * packed::kThreeBytePatternSize));
  append_three_byte_patterns(out, song, packed::kImagesMusicSystemCells);
  append(out, song.sample_data.begin(), song.sample_data.end());
  return out;
}

// The samples' offset still names it: 1084 is the first cell.
std::vector<DamagedSong> damaged(const TestLayout& layout) {
  const Bytes ims = packed_song(layout);
  return {
      {"IMS_cut_in_its_samples", cut_to(ims, ims.size() - 1), layout.format},
      {"IMS_note_off_its_table", with_byte(ims, 1084, 0x30), layout.format},
  };
}

// xmp plays its notes lower than its replay routine's note table gives
// them: its sound is not compared.
constexpr TestLayout kRows[] = {{
    .variant = "IMS",
    .format = "Images Music System",
    .pack = pack,
    .songs = kPlainSongs,
    .fit = no_finetunes,
    .loses = {.sample_names = true, .break_row = true},
    .xmp_type = "Images Music System",
    .xmp_sound = 0,
    .damaged = damaged,
    .seed = "images-music-system.song",
    .seed_song = SeedSong::keeping,
}};

}  // namespace

std::span<const TestLayout> layouts_of_images_music_system() { return kRows; }

}  // namespace qvl::build
