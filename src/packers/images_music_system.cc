#include "packers/images_music_system.h"

#include "packers/module_front.h"
#include "packers/packed_bytes.h"
#include "packers/three_byte_cells.h"
#include "protracker/layout.h"

namespace qvl {
namespace {

constexpr std::uint8_t kHighestSecondByte = 1;
constexpr std::uint8_t kNoRestart = 127;

struct ImsSong {
  SourceHeader header;
  std::size_t pattern_count = 0;
  std::uint64_t samples_at = 0;
};

bool read_song(std::span<const std::uint8_t> front, ImsSong& song) {
  if (front.size() < kSourceHeaderSize) {
    return false;
  }
  song = ImsSong{};
  decode_module_front(front, song.header);
  song.samples_at = packed::be32(front, kSignatureOffset);
  if (song.samples_at < kSourceHeaderSize + kThreeBytePatternSize ||
      (song.samples_at - kSourceHeaderSize) % kThreeBytePatternSize != 0) {
    return false;
  }
  song.pattern_count = (song.samples_at - kSourceHeaderSize) / kThreeBytePatternSize;
  if (song.pattern_count > kOrderCount || song.header.restart > kHighestSecondByte ||
      !is_plausible_order_table(song.header, kOrderCount,
                                static_cast<unsigned>(song.pattern_count)) ||
      !has_sample_data(song.header)) {
    return false;
  }
  for (SampleHeader& sample : song.header.samples) {
    // Bytes 20 and 21 of the name field are no part of the name.
    sample.name[kTitleSize] = sample.name[kTitleSize + 1] = 0;
    if (sample.finetune != 0 || !is_plausible_module_sample(sample)) {
      return false;
    }
  }
  song.header.restart = kNoRestart;
  return true;
}

}  // namespace

// The offset of the samples, which the patterns' count gives, decides
// with the header: a cut file or a bad cell is damage.
bool is_images_music_system(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  ImsSong song;
  return read_song(front, song);
}

bool rebuild_images_music_system(std::span<const std::uint8_t> file,
                                 std::vector<std::uint8_t>& module) {
  ImsSong song;
  return read_song(file, song) &&
         rebuild_three_byte_song(file, song.header, kSourceHeaderSize,
                                 find_highest_stored_pattern(song.header.orders) + 1U,
                                 song.samples_at, kImagesMusicSystemCells, module);
}

}  // namespace qvl
