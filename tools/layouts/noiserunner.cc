// NoiseRunner: ProTracker's header with 16-byte sample records (addresses
// in place of names: here the samples' offsets in the file; a finetune of
// 0 as the junk real songs hold there) and cells
// re-encoded as effect × 4 (arpeggio and tone portamento traded),
// parameter, note × 2, sample × 8.
#include <algorithm>
#include <string_view>

#include "test_layouts.h"

namespace qvl::build {
namespace {

Bytes pack(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  Bytes out(kSourceHeaderSize);
  auto address =
      static_cast<std::uint32_t>(kSourceHeaderSize + song.patterns.size() * kPatternSize);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const SampleHeader& sample = song.header.samples[i];
    const std::size_t at = i * 16;
    out[at + 1] = sample.volume;
    set_be32(out, at + 2, address);
    set_be16(out, at + 6, sample.length / 2);
    set_be32(out, at + 8, address + sample.loop_start);
    set_be16(out, at + 12, sample.loop_length / 2);
    // A finetune of 0 stored as real songs often hold it: junk, here the
    // first letters of the sample's name (text is no finetune's word).
    const std::string_view name(sample.name.data());
    set_be16(out, at + 14,
             sample.finetune != 0
                 ? (0x10000U - (sample.finetune & 0x0FU) * 72U) & 0xFFFF
                 : (static_cast<unsigned>(name.size() > 0 ? name[0] : ' ') << 8) |
                       static_cast<unsigned>(name.size() > 1 ? name[1] : ' '));
    address += sample.length;
  }
  out[kSongLengthOffset] = song.header.song_length;
  out[kRestartOffset] = song.header.restart;
  for (std::size_t position = 0; position < song.header.song_length; ++position) {
    out[kOrderTableOffset + position] = song.header.orders[position];
  }
  std::copy_n("M.K.", kSignatureSize, out.begin() + kSignatureOffset);
  for (const Pattern& pattern : song.patterns) {
    for (std::size_t index = 0; index < kCellsPerPattern; ++index) {
      const PlainCell cell = plain_cell(pattern, index);
      out.push_back(cell.effect == 0   ? 0x0C
                    : cell.effect == 3 ? 0
                                       : static_cast<std::uint8_t>(cell.effect << 2));
      out.push_back(cell.parameter);
      out.push_back(static_cast<std::uint8_t>(2 * cell.note));
      out.push_back(static_cast<std::uint8_t>(cell.sample << 3));
    }
  }
  append(out, song.sample_data.begin(), song.sample_data.end());
  return out;
}

constexpr std::size_t kPatterns = 1084;

// The file is NoiseRunner's while its sample records and the cells it holds
// read as NoiseRunner's; a file whose records or cells do not is no module
// at all: ProTracker's mark names no file whose cells are not notes.
std::vector<DamagedSong> damaged(const TestLayout& layout) {
  const Bytes song = packed_song(layout);
  return {
      {"NRU_cut_by_one_byte", cut_to(song, song.size() - 1), layout.format},
      {"NRU_cut_inside_the_samples", cut_to(song, song.size() - 500), layout.format},
      {"NRU_cut_inside_the_patterns", cut_to(song, kPatterns + 1000), layout.format},
      {"NRU_a_record_that_does_not_read", with_byte(song, 0, 1), ""},
      {"NRU_a_cell_that_does_not_read", with_byte(song, kPatterns, 1), ""},
  };
}

constexpr TestLayout kRows[] = {{
    .variant = "NRU",
    .format = "NoiseRunner",
    .pack = pack,
    .songs = kPlainSongs,
    .loses = {.title = true, .sample_names = true},
    .xmp_type = "NoiseRunner",
    .damaged = damaged,
    .seed = "noiserunner.song",
}};

}  // namespace

std::span<const TestLayout> layouts_of_noiserunner() { return kRows; }

}  // namespace qvl::build
