// Hornet Packer: ProTracker's header marked "HRT!", each sample's address
// (here its offset in the file) in the last 4 bytes of its name, and cells
// stored as sample × 2, note × 2, effect, parameter.
#include <algorithm>

#include "test_layouts.h"

namespace qvl::build {
namespace {

Bytes pack(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  Bytes out(module.begin(), module.begin() + kSourceHeaderSize);
  std::copy_n("HRT!", kSignatureSize, out.begin() + kSignatureOffset);
  auto address =
      static_cast<std::uint32_t>(kSourceHeaderSize + song.patterns.size() * kPatternSize);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    set_be32(out, kSampleHeadersOffset + i * kSampleHeaderSize + kSampleNameSize - 4, address);
    address += song.header.samples[i].length;
  }
  for (const Pattern& pattern : song.patterns) {
    for (std::size_t index = 0; index < kCellsPerPattern; ++index) {
      const PlainCell cell = plain_cell(pattern, index);
      out.insert(out.end(),
                 {static_cast<std::uint8_t>(2 * cell.sample),
                  static_cast<std::uint8_t>(2 * cell.note), cell.effect, cell.parameter});
    }
  }
  append(out, song.sample_data.begin(), song.sample_data.end());
  return out;
}

constexpr std::size_t kFirstSample = 20;
constexpr std::size_t kPatterns = 1084;

// With its mark over records that a tracker writes, any file that does not
// read is refused as a damaged Hornet Packer song; the mark over records
// that no tracker writes names no Hornet song, and that one reads as no
// module.
std::vector<DamagedSong> damaged(const TestLayout& layout) {
  const Bytes song = packed_song(layout);
  const std::string hornet = layout.format;
  return {
      {"HRT_cut_by_one_byte", cut_to(song, song.size() - 1), hornet},
      {"HRT_cut_inside_the_patterns", cut_to(song, kPatterns + 1000), hornet},
      {"HRT_cut_before_the_mark", cut_to(song, 1000), ""},
      {"HRT_mark_over_a_volume_over_64", with_byte(song, kFirstSample + 25, 65), ""},
      {"HRT_mark_over_a_finetune_over_15", with_byte(song, kFirstSample + 24, 16), ""},
      {"HRT_note_off_the_table", with_byte(song, kPatterns + 1, 37 * 2), hornet},
      {"HRT_sample_over_31", with_byte(song, kPatterns, 32 * 2), hornet},
  };
}

// A song of another layout whose bytes happen to spell the mark where
// Hornet's stands: Promizer 1.8a's replay routine, whose code (here
// no-operation instructions) reads as no tracker's sample records.
Bytes pack_promizer_with_the_mark(std::span<const std::uint8_t> module) {
  Bytes song = test_layout("PM18A").pack(module);
  for (std::size_t at = 40; at + 1 < kSignatureOffset; at += 2) {
    song[at] = 0x4E;
    song[at + 1] = 0x71;
  }
  std::copy_n("HRT!", kSignatureSize, song.begin() + kSignatureOffset);
  return song;
}

void promizer_fit(ModuleSpec& song) { test_layout("PM18A").fit(song); }

constexpr TestLayout kRows[] = {{
    .variant = "HRT",
    .format = "Hornet Packer",
    .pack = pack,
    .songs = kPlainSongs,
    .loses = {.sample_names = true},  // their last 4 bytes, which hold the sample's address
    .xmp_type = "Hornet Packer",
    .damaged = damaged,
    .seed = "hornet-packer.song",
}, {
    .variant = "PM18A_with_HRT_mark",
    .format = "Promizer 1.8a",
    .pack = pack_promizer_with_the_mark,
    .songs = kPlainSongs,
    .fit = promizer_fit,
    .loses = {.title = true, .sample_names = true, .rows_behind_breaks = true},
    .xmp_type = "Promizer 1.8a",
}};

}  // namespace

std::span<const TestLayout> layouts_of_hornet_packer() { return kRows; }

}  // namespace qvl::build
