// Hornet Packer: ProTracker's layout under its own mark, "HRT!" at 1080.
// The last 4 bytes of each sample's name field hold the sample's address,
// and the cells are re-encoded: the sample number × 2, the note (1 to 36)
// × 2, the effect, its parameter.
#include <algorithm>

#include "packers/packed_patterns.h"
#include "packers/song_packer.h"

namespace qvl::packed {
namespace {

constexpr std::size_t kAddressInName = kSampleNameSize - 4;

bool has_hornet_mark(Bytes front) { return has_mark(front, kSignatureOffset, "HRT!"); }

// The mark with sample records whose finetunes and volumes a tracker
// gives, as players tell the format: the mark alone does not decide (a
// file of another layout may hold the same bytes there). A file that has
// both but whose patterns or samples are wrong or cut is a damaged Hornet
// Packer song.
bool is_hornet_packer(Bytes front, std::uint64_t /*file_size*/) {
  if (front.size() < kSourceHeaderSize || !has_hornet_mark(front)) {
    return false;
  }
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const std::uint8_t* record = front.data() + kSampleHeadersOffset + i * kSampleHeaderSize;
    if (record[kSampleFinetuneOffset] > kHighestFinetune ||
        record[kSampleVolumeOffset] > kHighestVolume) {
      return false;
    }
  }
  return true;
}

// The header with the addresses taken out of the names, when its samples'
// fields hold what a tracker gives them. Every pattern the order table
// names is stored, played or not.
bool read_song(Bytes front, std::uint64_t /*file_size*/, PackedSong& song) {
  if (!has_hornet_mark(front)) {
    return false;
  }
  decode_source_header(front.first<kSourceHeaderSize>(), song.header);
  for (SampleHeader& sample : song.header.samples) {
    std::fill(sample.name.begin() + kAddressInName, sample.name.end(), '\0');
    if (!is_plausible_sample(sample, LoopRule::none)) {
      return false;
    }
  }
  song.patterns_at = kSourceHeaderSize;
  song.pattern_count = find_highest_stored_pattern(song.header.orders) + 1U;
  song.samples_at = song.patterns_at + song.pattern_count * kPatternSize;
  return true;
}

bool decode_cell(const std::uint8_t* stored, CellBytes& cell) {
  const std::uint8_t note = stored[1] / 2;
  if (stored[0] % 2 != 0 || stored[0] / 2 > kSampleCount || stored[1] % 2 != 0 ||
      note > kNoteCount || stored[2] > kHighestEffect) {
    return false;
  }
  cell = encode_cell(stored_note_period(note), stored[0] / 2, stored[2], stored[3]);
  return true;
}

}  // namespace

extern const SongPacker kHornetPacker{
    .name = "Hornet Packer",
    .prefixes = {"HRT"},
    .mark = PackerMark::own,
    .matches = is_hornet_packer,
    .rebuild = rebuild_song<PackedSong, read_song, read_whole_patterns<decode_cell>>,
};

}  // namespace qvl::packed
