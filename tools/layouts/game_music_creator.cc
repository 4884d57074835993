// Game Music Creator: 15 records of 16 bytes with the samples' addresses,
// the song length, 100 positions as offsets of whole patterns, the
// patterns from 444 with effects of its own numbers, and the samples (see
// src/packers/game_music_creator.cc). For songs of 15 samples without
// finetunes, whose loops run to their samples' ends, of up to 100
// positions.
#include "test_layouts.h"

namespace qvl::build {
namespace {

// Behind the song's patterns an empty one that only the position behind
// the song length names, as a game's song may hold one there: stored, and
// so counted, but never played.
Bytes pack(std::span<const std::uint8_t> module) {
  constexpr std::size_t kSamples = 15;
  ModuleParts song = take_apart(module);
  const std::size_t unplayed = song.patterns.size();
  song.patterns.emplace_back();
  Bytes out(444, 0);
  auto sample_at = static_cast<std::uint32_t>(444 + song.patterns.size() * 1024);
  std::uint32_t sample_bytes = 0;
  for (std::size_t i = 0; i < kSamples; ++i) {
    const SampleHeader& sample = song.header.samples[i];
    const std::size_t at = 16 * i;
    const bool loops = sample.loop_length > 4;
    set_be32(out, at, sample_at);
    set_be16(out, at + 4, sample.length / 2);
    out[at + 7] = sample.volume;
    set_be32(out, at + 8, sample_at + sample.loop_start);
    set_be16(out, at + 12, loops ? sample.loop_length / 2 : 0);
    sample_at += sample.length;
    sample_bytes += sample.length;
  }
  out[243] = song.header.song_length;
  for (std::size_t i = 0; i < song.header.song_length; ++i) {
    set_be16(out, 244 + 2 * i, 1024U * song.header.orders[i]);
  }
  if (song.header.song_length < 100) {
    set_be16(out, 244 + 2 * song.header.song_length, static_cast<unsigned>(1024 * unplayed));
  }
  for (Pattern pattern : song.patterns) {
    for (std::size_t cell = 0; cell < kPatternSize; cell += kCellSize) {
      std::uint8_t* bytes = pattern.data() + cell;
      std::uint8_t effect = bytes[2] & 0x0F;
      switch (effect) {
        case 0xB:
          effect = 5;
          break;
        case 0xC:
          effect = 3;
          break;
        case 0xD:
          effect = 4;
          break;
        case 0xE:
          effect = bytes[3] == 0 ? 6 : 7;
          break;
        case 0xF:
          effect = 8;
          break;
        default:
          break;
      }
      bytes[2] = static_cast<std::uint8_t>((bytes[2] & 0xF0) | effect);
    }
    append(out, pattern.begin(), pattern.end());
  }
  append(out, song.sample_data.begin(), song.sample_data.begin() + sample_bytes);
  return out;
}

// Effects 0, 1, 2, B, C (a volume up to 64), D, E00, E01 and F only, and
// loops to the samples' ends.
void game_music_creator_fit(ModuleSpec& song) {
  loops_to_the_end(song);
  without_effects(song, [](std::uint8_t effect, std::uint8_t parameter) {
    return effect <= 2 || effect == 0xB || effect == 0xD || effect == 0xF ||
           (effect == 0xC && parameter <= kHighestVolume) || (effect == 0xE && parameter <= 1);
  });
}

// 243 the song length, 244 the first position, 444 the patterns.
std::vector<DamagedSong> damaged(const TestLayout& layout) {
  const Bytes gmc = packed_song(layout);
  const std::string game_music_creator = layout.format;
  return {
      {"GMC_cut_by_one_byte", cut_to(gmc, gmc.size() - 1), game_music_creator},
      {"GMC_cut_inside_the_patterns", cut_to(gmc, 444 + 1500), ""},
      {"GMC_offset_of_no_whole_pattern", with_word(gmc, 244, 0x0401), ""},
      {"GMC_song_longer_than_100", with_byte(gmc, 243, 101), ""},
  };
}

// The sparse song plays sample 31, which its 15 samples do not have.
constexpr TestLayout kRows[] = {{
    .variant = "GMC",
    .format = "Game Music Creator",
    .pack = pack,
    .songs =
        songs_of({TestSong::full, TestSong::triangles, TestSong::one_note, TestSong::many_cells}),
    .fit = game_music_creator_fit,
    .loses = {.title = true, .sample_names = true},
    .xmp_type = "Game Music Creator",
    .damaged = damaged,
    .seed = "game-music-creator.song",
    .seed_song = SeedSong::keeping,
}};

}  // namespace

std::span<const TestLayout> layouts_of_game_music_creator() { return kRows; }

}  // namespace qvl::build
