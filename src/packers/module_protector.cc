#include "packers/module_protector.h"

#include <algorithm>
#include <cstring>

#include "packers/packed_bytes.h"
#include "protracker/layout.h"

namespace qvl {
namespace {

constexpr std::uint8_t kTrk1[] = {'T', 'R', 'K', '1'};
constexpr std::size_t kMarkSize = 4;
constexpr std::size_t kRecordsSize = kSampleCount * kPackedSampleSize;  // 248
constexpr std::size_t kZeroLongSize = 4;
constexpr std::uint8_t kLongestSong = 127;
constexpr std::uint8_t kHighestFirstByte = 0x13;  // sample up to 31, period up to 1023

// Where a song's parts lie in its file.
struct StoredSong {
  SourceHeader header;
  std::size_t patterns_at = 0;
  std::size_t pattern_count = 0;
};

std::uint64_t song_end(const StoredSong& song) {
  return song.patterns_at + std::uint64_t{song.pattern_count} * kPatternSize +
         total_sample_length(song.header);
}

// The 31 records at bytes[at], or false when one holds what none can.
bool read_records(std::span<const std::uint8_t> bytes, std::size_t at, SourceHeader& header) {
  if (!packed::has_bytes(bytes, at, kRecordsSize)) {
    return false;
  }
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    header.samples[i] = decode_packed_sample(bytes.data() + at + i * kPackedSampleSize);
    const SampleHeader& sample = header.samples[i];
    if (!is_plausible_sample(sample) ||
        std::uint64_t{sample.loop_start} + sample.loop_length > sample.length + 2U) {
      return false;
    }
  }
  return total_sample_length(header) > 2;
}

bool are_plausible_cells(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count) {
  const std::size_t end = std::min(bytes.size(), at + count * kPatternSize);
  for (std::size_t cell = at; cell + kCellSize <= end; cell += kCellSize) {
    if (bytes[cell] > kHighestFirstByte) {
      return false;
    }
  }
  return true;
}

// Module Protector's song behind records at records_at, with the 4 zero
// bytes behind its order table if the file's size says they are there.
bool read_protector_song(std::span<const std::uint8_t> front, std::uint64_t file_size,
                         std::size_t records_at, StoredSong& song) {
  song = StoredSong{};
  const std::size_t length_at = records_at + kRecordsSize;
  const std::size_t orders_at = length_at + 2;
  if (!packed::has_bytes(front, length_at, 2 + kOrderCount + kZeroLongSize) ||
      !read_records(front, records_at, song.header)) {
    return false;
  }
  song.header.song_length = front[length_at];
  song.header.restart = front[length_at + 1];
  std::copy_n(front.begin() + static_cast<std::ptrdiff_t>(orders_at), kOrderCount,
              song.header.orders.begin());
  if (song.header.song_length == 0 || song.header.song_length > kLongestSong ||
      *std::max_element(song.header.orders.begin(), song.header.orders.end()) >= kOrderCount) {
    return false;
  }
  song.pattern_count = find_highest_stored_pattern(song.header.orders) + 1U;
  song.patterns_at = orders_at + kOrderCount;
  const bool zeros = std::all_of(front.begin() + static_cast<std::ptrdiff_t>(song.patterns_at),
                                 front.begin() + static_cast<std::ptrdiff_t>(song.patterns_at +
                                                                             kZeroLongSize),
                                 [](std::uint8_t b) { return b == 0; });
  // The 4 zero bytes could be an empty first cell: only a file exactly as
  // long as the song without them has none.
  if (zeros && file_size != song_end(song)) {
    song.patterns_at += kZeroLongSize;
  }
  return true;
}

bool has_trk1(std::span<const std::uint8_t> front) {
  return front.size() >= kMarkSize && std::memcmp(front.data(), kTrk1, kMarkSize) == 0;
}

bool rebuild_song(std::span<const std::uint8_t> file, const StoredSong& song,
                  std::uint64_t samples_at, std::vector<std::uint8_t>& module) {
  const std::size_t size = song.pattern_count * kPatternSize;
  if (!packed::has_bytes(file, song.patterns_at, size) ||
      !are_plausible_cells(file, song.patterns_at, song.pattern_count)) {
    return false;
  }
  RebuiltModule rebuilt;
  rebuilt.header = song.header;
  const auto from = file.begin() + static_cast<std::ptrdiff_t>(song.patterns_at);
  rebuilt.patterns.assign(from, from + static_cast<std::ptrdiff_t>(size));
  if (!copy_sample_data(file, samples_at, rebuilt)) {
    return false;
  }
  module = assemble_module(rebuilt);
  return true;
}

// FC-M's chunks, in file order.
constexpr std::uint8_t kFcmMark[] = {'F', 'C', '-', 'M', 1, 0, 'N', 'A', 'M', 'E'};
constexpr std::size_t kFcmTitleAt = sizeof kFcmMark;                 // 10
constexpr std::size_t kFcmInstAt = kFcmTitleAt + kTitleSize;         // 30
constexpr std::size_t kFcmRecordsAt = kFcmInstAt + 4;                // 34
constexpr std::size_t kFcmLongAt = kFcmRecordsAt + kRecordsSize;     // 282
constexpr std::size_t kFcmLengthAt = kFcmLongAt + 4;                 // 286
constexpr std::size_t kFcmPattAt = kFcmLengthAt + 2;                 // 288
constexpr std::size_t kFcmOrdersAt = kFcmPattAt + 4;                 // 292
constexpr std::size_t kChunkNameSize = 4;

bool read_fcm_song(std::span<const std::uint8_t> front, StoredSong& song) {
  song = StoredSong{};
  if (front.size() < kFcmOrdersAt || std::memcmp(front.data(), kFcmMark, sizeof kFcmMark) != 0 ||
      !read_records(front, kFcmRecordsAt, song.header)) {
    return false;
  }
  std::memcpy(song.header.title.data(), front.data() + kFcmTitleAt, kTitleSize);
  song.header.song_length = front[kFcmLengthAt];
  song.header.restart = front[kFcmLengthAt + 1];
  if (song.header.song_length == 0 || song.header.song_length > kOrderCount ||
      !packed::has_bytes(front, kFcmOrdersAt, song.header.song_length + kChunkNameSize)) {
    return false;
  }
  std::copy_n(front.begin() + static_cast<std::ptrdiff_t>(kFcmOrdersAt), song.header.song_length,
              song.header.orders.begin());
  if (*std::max_element(song.header.orders.begin(), song.header.orders.end()) >= kOrderCount) {
    return false;
  }
  song.pattern_count = find_highest_stored_pattern(song.header.orders) + 1U;
  song.patterns_at = kFcmOrdersAt + song.header.song_length + kChunkNameSize;  // behind "SONG"
  return true;
}

}  // namespace

bool is_module_protector(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  return has_trk1(front);  // the mark decides: what does not read is damage
}

bool is_unmarked_module_protector(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  StoredSong song;
  if (has_trk1(front) || !read_protector_song(front, file_size, 0, song) ||
      !are_plausible_cells(front, song.patterns_at, song.pattern_count)) {
    return false;
  }
  // With nothing to name it, the file is as long as its song.
  return file_size == song_end(song);
}

bool rebuild_module_protector(std::span<const std::uint8_t> file,
                              std::vector<std::uint8_t>& module) {
  StoredSong song;
  return read_protector_song(file, file.size(), has_trk1(file) ? kMarkSize : 0, song) &&
         rebuild_song(file, song, song.patterns_at + song.pattern_count * kPatternSize, module);
}

bool is_fc_m_packer(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  return front.size() >= sizeof kFcmMark && std::memcmp(front.data(), kFcmMark, sizeof kFcmMark) == 0;
}

bool rebuild_fc_m_packer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  StoredSong song;
  return read_fcm_song(file, song) &&
         rebuild_song(file, song,
                      song.patterns_at + song.pattern_count * kPatternSize + kChunkNameSize,
                      module);
}

}  // namespace qvl
