// Images Music System: a ProTracker module's front with
// 3-byte cells (three_byte_cells.h), from a game's replay routine.
//
//   0     the title, 31 sample records of 30 bytes (finetune always 0)
//   950   the song length, then 0 or 1
//   952   the order table, whose entries behind the song length may name
//         stored patterns too
//   1080  the offset of the samples' bytes, a longword: 1084 + 768 bytes a
//         pattern, which gives the number of patterns
//   1084  the patterns, then the samples' bytes.
//
// Its notes reach an octave under ProTracker's, which the rebuilt module
// holds as those notes' periods (twice an octave higher's). A pattern break
// always goes to row 0 of the next position, whatever its parameter says.
#include "packers/packed_song.h"
#include "packers/song_packer.h"
#include "packers/three_byte_cells.h"

namespace qvl::packed {
namespace {

constexpr std::uint8_t kHighestSecondByte = 1;
constexpr std::uint8_t kNoRestart = 127;

bool read_song(Bytes front, std::uint64_t /*file_size*/, PackedSong& song) {
  if (front.size() < kSourceHeaderSize) {
    return false;
  }
  decode_module_front(front, song.header);
  song.samples_at = be32(front, kSignatureOffset);
  if (song.samples_at < kSourceHeaderSize + kThreeBytePatternSize ||
      (song.samples_at - kSourceHeaderSize) % kThreeBytePatternSize != 0) {
    return false;
  }
  // The patterns every entry names, all 128 counted, are stored in front
  // of the samples.
  const std::size_t held = (song.samples_at - kSourceHeaderSize) / kThreeBytePatternSize;
  song.pattern_count = find_highest_stored_pattern(song.header.orders) + 1U;
  if (held > kOrderCount || song.pattern_count > held || song.header.song_length == 0 ||
      song.header.song_length > kOrderCount || song.header.restart > kHighestSecondByte ||
      !has_sample_data(song.header)) {
    return false;
  }
  for (SampleHeader& sample : song.header.samples) {
    // Bytes 20 and 21 of the name field are no part of the name.
    sample.name[kTitleSize] = sample.name[kTitleSize + 1] = 0;
    if (sample.finetune != 0 || !is_plausible_sample(sample, LoopRule::inside)) {
      return false;
    }
  }
  song.header.restart = kNoRestart;
  song.patterns_at = kSourceHeaderSize;
  return true;
}

bool read_patterns(Bytes file, PackedSong& song, RebuiltModule& rebuilt) {
  return decode_three_byte_patterns(file, song.patterns_at, song.pattern_count,
                                    kImagesMusicSystemCells, rebuilt.patterns);
}

}  // namespace

// The offset of the samples, which the patterns' count gives, decides
// with the header: a cut file or a bad cell is damage.
extern const SongPacker kImagesMusicSystem{
    .name = "Images Music System",
    .prefixes = {"IMS"},
    .mark = PackerMark::own,
    .matches = header_reads<PackedSong, read_song>,
    .rebuild = rebuild_song<PackedSong, read_song, read_patterns>,
};

}  // namespace qvl::packed
