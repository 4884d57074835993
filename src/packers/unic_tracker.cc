// UNIC Tracker 1 and 2 (the second is also called Laxity Tracker): a
// ProTracker song with 3-byte cells (three_byte_cells.h) and its own
// sample record.
//
//   UNIC 1: 0 the title (20 bytes); 20 31 sample records of 30 bytes;
//           950 the song length; 951 a byte; 952 the order table (128);
//           1080 "M.K.", "UNIC" or 4 zero bytes, or nothing: the patterns
//           then start at 1080
//   UNIC 2: no title and no mark: the records at 0, the song length at
//           930, the order table at 932 (the two entries behind the song
//           length may be other than 0), the patterns at 1060
//   then    patterns of 768 bytes, 0 to the highest entry of the order
//           table, then the samples' bytes.
//
//   a record: the name (20 bytes); the finetune as a signed word, negated;
//   the length, a zero byte, the volume, the loop start and length, in
//   words. Many files hold loop starts at half their value: a loop start
//   that still fits when doubled is doubled, as the players of these files
//   do.
#include <algorithm>
#include <array>
#include <cstring>

#include "packers/packed_patterns.h"
#include "packers/packed_song.h"
#include "packers/song_packer.h"
#include "packers/three_byte_cells.h"

namespace qvl::packed {
namespace {

constexpr std::size_t kRecordNameSize = 20;
constexpr std::size_t kRecordFinetuneAt = 20;
constexpr std::size_t kRecordZeroAt = 24;  // where ProTracker keeps the finetune
constexpr std::uint16_t kLongestSampleWords = 0x7FFF;
constexpr int kFinetuneReach = 8;
constexpr std::uint8_t kLongestSong = 127;
constexpr std::uint8_t kNoRestart = 127;
// A plain cell's first byte from which its sample number is above 31.
constexpr std::uint8_t kSample32FirstByte = 0x20;

struct UnicLayout {
  bool has_title;
  std::size_t records_at;
  std::size_t song_length_at;
  std::size_t orders_at;
  std::size_t patterns_at;  // with no mark
  // The order entries straight behind the song length that may name
  // stored patterns, where all the others behind it are 0.
  std::size_t loose_entries;
};

constexpr UnicLayout kUnic1{true, kTitleSize, 950, 952, 1080, 0};
constexpr UnicLayout kUnic2{false, 0, 930, 932, 1060, 2};

using namespace std::string_view_literals;

constexpr std::array<std::string_view, 3> kMarks{"M.K."sv, "UNIC"sv, "\0\0\0\0"sv};

enum class Mark { none, protracker, unic, zeros };

Mark mark_of(Bytes front) {
  for (std::size_t i = 0; i < kMarks.size(); ++i) {
    if (has_mark(front, kSignatureOffset, kMarks[i])) {
      return static_cast<Mark>(i + 1);
    }
  }
  return Mark::none;
}

// One record, or false when its fields are none that UNIC Tracker writes.
bool read_record(const std::uint8_t* record, SampleHeader& sample) {
  const auto finetune = static_cast<std::int16_t>(decode_be16(record + kRecordFinetuneAt));
  const std::uint16_t length = decode_be16(record + kSampleLengthOffset);
  std::uint16_t loop_start = decode_be16(record + kSampleLoopStartOffset);
  const std::uint16_t loop_length = decode_be16(record + kSampleLoopLengthOffset);
  if (finetune < -kFinetuneReach || finetune > kFinetuneReach || record[kRecordZeroAt] != 0 ||
      record[kSampleVolumeOffset] > kHighestVolume || length > kLongestSampleWords ||
      (length == 0 && finetune != 0) || std::uint32_t{loop_start} + loop_length > length + 1U) {
    return false;
  }
  if (loop_start != 0 && 2U * loop_start + loop_length <= length) {
    loop_start = static_cast<std::uint16_t>(2 * loop_start);
  }
  sample = SampleHeader{};
  std::memcpy(sample.name.data(), record, kRecordNameSize);
  sample.length = 2U * length;
  sample.finetune = static_cast<std::uint8_t>(-finetune & 0x0F);
  sample.volume = record[kSampleVolumeOffset];
  sample.loop_start = 2U * loop_start;
  sample.loop_length = loop_bytes(loop_length);
  return true;
}

struct UnicSong : PackedSong {
  Mark mark = Mark::none;
};

template <const UnicLayout& layout>
bool read_song(Bytes front, std::uint64_t /*file_size*/, UnicSong& song) {
  if (front.size() < layout.patterns_at + kSignatureSize) {
    return false;
  }
  if (layout.has_title) {
    std::memcpy(song.header.title.data(), front.data(), kTitleSize);
  }
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    if (!read_record(front.data() + layout.records_at + i * kSampleHeaderSize,
                     song.header.samples[i])) {
      return false;
    }
  }
  song.header.song_length = front[layout.song_length_at];
  song.header.restart = kNoRestart;
  std::copy_n(front.begin() + static_cast<std::ptrdiff_t>(layout.orders_at), kOrderCount,
              song.header.orders.begin());
  if (!is_plausible_order_table(song.header, kLongestSong, kOrderCount, layout.loose_entries) ||
      !has_sample_data(song.header)) {
    return false;
  }
  song.patterns_at = layout.patterns_at;
  if (layout.has_title) {
    song.mark = mark_of(front);
    if (song.mark != Mark::none) {
      song.patterns_at += kSignatureSize;
    }
  }
  song.pattern_count = find_highest_stored_pattern(song.header.orders) + 1U;
  song.samples_at = song.patterns_at + song.pattern_count * kThreeBytePatternSize;
  return true;
}

// Whether more than two of the count patterns that a plain module of this
// header would hold, as far as front holds them, have a cell naming a
// sample above 31: what players take for no module under ProTracker's
// mark, whatever its size (a UNIC file may be followed by bytes up to a
// plain module's size). UNIC's cells read as a module's name such samples
// in nearly every pattern that holds notes: a sample number's low nibble
// or a parameter lands where a module keeps a sample number's high bits.
bool holds_samples_above_31(Bytes front, std::size_t count) {
  std::size_t patterns = 0;
  for (std::size_t pattern = 0; pattern < count && patterns <= 2; ++pattern) {
    const std::size_t at = kSourceHeaderSize + pattern * kPatternSize;
    const bool above = !cells_pass(front, at, at + kPatternSize, kCellSize,
                                   [](const std::uint8_t* cell) { return cell[0] < kSample32FirstByte; });
    patterns += above ? 1 : 0;
  }
  return patterns > 2;
}

template <const UnicLayout& layout>
bool is_unic(Bytes front, std::uint64_t file_size) {
  UnicSong song;
  if (!read_song<layout>(front, file_size, song)) {
    return false;
  }
  if (song.mark == Mark::unic) {
    return true;  // the mark names it: a cut file or a bad cell is damage
  }
  // Otherwise the size tells it from a module (a plain module of this
  // header would need 256 bytes more a pattern), or, under ProTracker's
  // mark, cells that no module holds; and then its cells. The size first:
  // a plain module pays no more than this for the test.
  const std::uint64_t size = song.samples_at + total_sample_length(song.header);
  return file_size >= size &&
         (file_size < size + song.pattern_count * (kPatternSize - kThreeBytePatternSize) ||
          (song.mark == Mark::protracker && holds_samples_above_31(front, song.pattern_count))) &&
         are_plausible_three_byte_patterns(front, song.patterns_at, song.pattern_count, kUnicCells,
                                           highest_sample_with_data(song.header));
}

bool read_patterns(Bytes file, UnicSong& song, RebuiltModule& rebuilt) {
  return decode_three_byte_patterns(file, song.patterns_at, song.pattern_count, kUnicCells,
                                    rebuilt.patterns);
}

// UNIC 1 under any mark but ProTracker's, and under ProTracker's "M.K.",
// which the recognition tries in different steps.
bool is_unic_tracker(Bytes front, std::uint64_t file_size) {
  return front.size() >= kSourceHeaderSize && mark_of(front) != Mark::protracker &&
         is_unic<kUnic1>(front, file_size);
}

bool is_unic_tracker_under_protracker_mark(Bytes front, std::uint64_t file_size) {
  return front.size() >= kSourceHeaderSize && mark_of(front) == Mark::protracker &&
         is_unic<kUnic1>(front, file_size);
}

template <const UnicLayout& layout>
constexpr auto kRebuild = rebuild_song<UnicSong, read_song<layout>, read_patterns>;

}  // namespace

extern const SongPacker kUnicTracker{
    .name = "UNIC Tracker",
    .prefixes = {"UNIC"},
    .mark = PackerMark::own,
    .matches = is_unic_tracker,
    .rebuild = kRebuild<kUnic1>,
};

extern const SongPacker kUnicTrackerUnderProTrackersMark{
    .name = "UNIC Tracker",
    .prefixes = {},
    .mark = PackerMark::protracker,
    .matches = is_unic_tracker_under_protracker_mark,
    .rebuild = kRebuild<kUnic1>,
};

extern const SongPacker kUnicTracker2{
    .name = "UNIC Tracker 2",
    .prefixes = {"LAX"},
    .mark = PackerMark::none,
    .matches = is_unic<kUnic2>,
    .rebuild = kRebuild<kUnic2>,
};

}  // namespace qvl::packed
