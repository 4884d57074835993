#include "packers/novotrade_packer.h"

#include <cstring>

#include "io/byte_order.h"
#include "packers/packed_bytes.h"
#include "protracker/layout.h"

namespace qvl {
namespace {

constexpr std::uint8_t kModu[] = {'M', 'O', 'D', 'U'};
constexpr std::uint8_t kBody[] = {'B', 'O', 'D', 'Y'};
constexpr std::uint8_t kSamp[] = {'S', 'A', 'M', 'P'};
constexpr std::size_t kTagSize = 4;
constexpr std::size_t kTitleAt = 4;
constexpr std::size_t kNovotradeTitleSize = 16;
constexpr std::size_t kBodyWordAt = 20;
constexpr std::size_t kRecordCountAt = 22;
constexpr std::size_t kLengthAt = 24;
constexpr std::size_t kPatternCountAt = 26;
constexpr std::size_t kBodySizeAt = 28;
constexpr std::size_t kRecordsAt = 30;
constexpr std::size_t kRecordSize = 8;
constexpr std::uint8_t kNoRestart = 127;

struct NovotradeSong {
  SourceHeader header;
  std::vector<std::size_t> pattern_at;  // offsets in the file
  std::size_t body_at = 0;              // behind "BODY"
  std::size_t samples_at = 0;           // behind "SAMP"
};

bool has_tag(std::span<const std::uint8_t> bytes, std::size_t at, const std::uint8_t (&tag)[4]) {
  return packed::has_bytes(bytes, at, kTagSize) && std::memcmp(bytes.data() + at, tag, kTagSize) == 0;
}

// The chunks' tags where the header says they are.
bool has_tags(std::span<const std::uint8_t> front, std::size_t& body_tag, std::size_t& samp_tag) {
  if (!has_tag(front, 0, kModu) || front.size() < kRecordsAt) {
    return false;
  }
  body_tag = decode_be16(front.data() + kBodyWordAt) + kTagSize;
  samp_tag = body_tag + kTagSize + decode_be16(front.data() + kBodySizeAt);
  return has_tag(front, body_tag, kBody);
}

bool read_song(std::span<const std::uint8_t> front, NovotradeSong& song) {
  std::size_t body_tag = 0;
  std::size_t samp_tag = 0;
  if (!has_tags(front, body_tag, samp_tag)) {
    return false;
  }
  song = NovotradeSong{};
  std::memcpy(song.header.title.data(), front.data() + kTitleAt, kNovotradeTitleSize);
  const std::size_t records = decode_be16(front.data() + kRecordCountAt);
  const std::size_t length = decode_be16(front.data() + kLengthAt);
  const std::size_t patterns = decode_be16(front.data() + kPatternCountAt);
  const std::size_t list_at = kRecordsAt + records * kRecordSize;
  const std::size_t offsets_at = list_at + length * 2;
  if (records > kSampleCount || length == 0 || length > kOrderCount || patterns == 0 ||
      patterns > kOrderCount || offsets_at + patterns * 2 > body_tag) {
    return false;
  }
  int previous = -1;
  for (std::size_t i = 0; i < records; ++i) {
    const std::uint8_t* record = front.data() + kRecordsAt + i * kRecordSize;
    // The samples' bytes lie in the records' order, which is the samples'.
    if (record[0] >= kSampleCount || record[0] <= previous) {
      return false;
    }
    previous = record[0];
    SampleHeader& sample = song.header.samples[record[0]];
    sample.volume = record[1];
    sample.length = 2U * decode_be16(record + 2);
    sample.loop_start = 2U * decode_be16(record + 4);
    const std::uint16_t loop_words = decode_be16(record + 6);
    sample.loop_length = 2U * (loop_words == 0 ? 1U : loop_words);
    if (!is_plausible_sample(sample)) {
      return false;
    }
  }
  song.header.song_length = static_cast<std::uint8_t>(length);
  song.header.restart = kNoRestart;
  for (std::size_t position = 0; position < length; ++position) {
    const std::uint16_t pattern = decode_be16(front.data() + list_at + position * 2);
    if (pattern >= patterns) {
      return false;
    }
    song.header.orders[position] = static_cast<std::uint8_t>(pattern);
  }
  song.body_at = body_tag + kTagSize;
  for (std::size_t pattern = 0; pattern < patterns; ++pattern) {
    song.pattern_at.push_back(song.body_at + decode_be16(front.data() + offsets_at + pattern * 2));
  }
  song.samples_at = samp_tag + kTagSize;
  return true;
}

// A pattern's rows from at on; false when they run past end.
bool read_pattern(std::span<const std::uint8_t> file, std::size_t at, std::size_t end,
                  std::uint8_t* pattern) {
  for (std::size_t row = 0; row < kRowCount; ++row) {
    if (at + 2 > end) {
      return false;
    }
    const std::uint16_t channels = decode_be16(file.data() + at);
    at += 2;
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
      if ((channels & (1U << channel)) == 0) {
        continue;
      }
      if (at + kCellSize > end) {
        return false;
      }
      std::memcpy(pattern + (row * kChannelCount + channel) * kCellSize, file.data() + at,
                  kCellSize);
      at += kCellSize;
    }
  }
  return true;
}

}  // namespace

bool is_novotrade_packer(std::span<const std::uint8_t> front, std::uint64_t /*file_size*/) {
  std::size_t body_tag = 0;
  std::size_t samp_tag = 0;
  return has_tags(front, body_tag, samp_tag);
}

bool rebuild_novotrade_packer(std::span<const std::uint8_t> file,
                              std::vector<std::uint8_t>& module) {
  NovotradeSong song;
  if (!read_song(file, song) || !has_tag(file, song.samples_at - kTagSize, kSamp)) {
    return false;
  }
  RebuiltModule rebuilt;
  rebuilt.header = song.header;
  const std::size_t stored = find_highest_stored_pattern(song.header.orders) + 1U;
  rebuilt.patterns.assign(stored * kPatternSize, 0);
  for (std::size_t pattern = 0; pattern < stored; ++pattern) {
    if (!read_pattern(file, song.pattern_at[pattern], song.samples_at - kTagSize,
                      rebuilt.patterns.data() + pattern * kPatternSize)) {
      return false;
    }
  }
  if (!copy_sample_data(file, song.samples_at, rebuilt)) {
    return false;
  }
  module = assemble_module(rebuilt);
  return true;
}

}  // namespace qvl
