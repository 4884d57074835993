#include "packers/unic_tracker.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "io/byte_order.h"
#include "packers/module_front.h"
#include "packers/three_byte_cells.h"
#include "protracker/layout.h"

namespace qvl {
namespace {

constexpr std::size_t kRecordNameSize = 20;
constexpr std::size_t kRecordFinetuneAt = 20;
constexpr std::size_t kRecordZeroAt = 24;  // where ProTracker keeps the finetune
constexpr std::uint16_t kLongestSampleWords = 0x7FFF;
constexpr int kFinetuneReach = 8;
constexpr std::uint8_t kLongestSong = 127;
constexpr std::uint8_t kNoRestart = 127;

struct UnicLayout {
  bool has_title;
  std::size_t records_at;
  std::size_t song_length_at;
  std::size_t orders_at;
  std::size_t patterns_at;  // with no mark
};

constexpr UnicLayout kUnic1{true, kTitleSize, 950, 952, 1080};
constexpr UnicLayout kUnic2{false, 0, 930, 932, 1060};

constexpr std::array<std::array<std::uint8_t, 4>, 3> kMarks{{
    {'M', '.', 'K', '.'}, {'U', 'N', 'I', 'C'}, {0, 0, 0, 0}}};

enum class Mark { none, protracker, unic, zeros };

Mark mark_of(std::span<const std::uint8_t> front) {
  for (std::size_t i = 0; i < kMarks.size(); ++i) {
    if (std::equal(kMarks[i].begin(), kMarks[i].end(), front.begin() + kSignatureOffset)) {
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
  sample.loop_length = 2U * (loop_length == 0 ? 1U : loop_length);
  return true;
}

struct UnicSong {
  SourceHeader header;
  std::size_t patterns_at = 0;
  std::size_t pattern_count = 0;
  Mark mark = Mark::none;
};

bool read_song(std::span<const std::uint8_t> front, const UnicLayout& layout, UnicSong& song) {
  if (front.size() < layout.patterns_at + kSignatureSize) {
    return false;
  }
  song = UnicSong{};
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
  if (!is_plausible_order_table(song.header, kLongestSong, kOrderCount) ||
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
  return true;
}

std::uint64_t song_size(const UnicSong& song) {
  return song.patterns_at + song.pattern_count * kThreeBytePatternSize +
         total_sample_length(song.header);
}

bool matches(std::span<const std::uint8_t> front, std::uint64_t file_size,
             const UnicLayout& layout) {
  UnicSong song;
  if (!read_song(front, layout, song)) {
    return false;
  }
  if (song.mark == Mark::unic) {
    return true;  // the mark names it: a cut file or a bad cell is damage
  }
  // Otherwise the size tells it from a module (a plain module of this
  // header would need 256 bytes more a pattern), and then its cells. The
  // size first: a plain module pays no more than this for the test.
  const std::uint64_t size = song_size(song);
  return file_size >= size &&
         file_size < size + song.pattern_count * (kPatternSize - kThreeBytePatternSize) &&
         are_plausible_three_byte_patterns(front, song.patterns_at, song.pattern_count,
                                           kUnicCells, highest_sample_with_data(song.header));
}

bool rebuild(std::span<const std::uint8_t> file, const UnicLayout& layout,
             std::vector<std::uint8_t>& module) {
  UnicSong song;
  return read_song(file, layout, song) &&
         rebuild_three_byte_song(file, song.header, song.patterns_at, song.pattern_count,
                                 song.patterns_at + song.pattern_count * kThreeBytePatternSize,
                                 kUnicCells, module);
}

}  // namespace

bool is_unic_tracker(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  return front.size() >= kSourceHeaderSize && mark_of(front) != Mark::protracker &&
         matches(front, file_size, kUnic1);
}

bool is_unic_tracker_with_protracker_mark(std::span<const std::uint8_t> front,
                                          std::uint64_t file_size) {
  return front.size() >= kSourceHeaderSize && mark_of(front) == Mark::protracker &&
         matches(front, file_size, kUnic1);
}

bool rebuild_unic_tracker(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  return rebuild(file, kUnic1, module);
}

bool is_unic_tracker_2(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  return matches(front, file_size, kUnic2);
}

bool rebuild_unic_tracker_2(std::span<const std::uint8_t> file,
                            std::vector<std::uint8_t>& module) {
  return rebuild(file, kUnic2, module);
}

}  // namespace qvl
