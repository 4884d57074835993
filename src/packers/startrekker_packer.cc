#include "packers/startrekker_packer.h"

#include <algorithm>
#include <cstring>

#include "packers/addressed_song.h"
#include "packers/packed_bytes.h"
#include "protracker/layout.h"

namespace qvl {
namespace {

constexpr std::size_t kRecordsAt = kTitleSize;
constexpr std::size_t kListSizeAt = kRecordsAt + kSampleCount * kPackedSampleSize;
constexpr std::size_t kOffsetsAt = kListSizeAt + 4;  // behind the list's size and a zero word
constexpr std::size_t kSampleDataAt = kOffsetsAt + kOrderCount * 4;
constexpr std::size_t kPatternsAt = kSampleDataAt + 4;
constexpr std::uint8_t kEmptyCell = 0x80;
constexpr std::uint8_t kNoRestart = 0x7F;

static_assert(kListSizeAt == 268 && kOffsetsAt == 272 && kPatternsAt == 788);

struct StoredSong {
  SourceHeader header;
  std::size_t positions = 0;
  std::array<std::uint32_t, kOrderCount> offsets{};
  std::uint32_t sample_data = 0;  // from kPatternsAt
};

// The header's fields, each in range, or false. A played pattern takes at
// least 256 bytes, all before the samples.
bool read_song(std::span<const std::uint8_t> front, std::uint64_t file_size, StoredSong& song) {
  if (front.size() < kPatternsAt || front[kListSizeAt + 2] != 0 || front[kListSizeAt + 3] != 0) {
    return false;
  }
  song = StoredSong{};
  const std::uint8_t* bytes = front.data();
  const std::uint16_t list_size = decode_be16(bytes + kListSizeAt);
  song.positions = list_size / 4U;
  if (list_size % 4 != 0 || song.positions == 0 || song.positions >= kOrderCount) {
    return false;
  }
  std::memcpy(song.header.title.data(), bytes, kTitleSize);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    SampleHeader& sample = song.header.samples[i];
    sample = decode_packed_sample(bytes + kRecordsAt + i * kPackedSampleSize);
    if (!is_plausible_sample(sample) ||
        std::uint64_t{sample.loop_start} + sample.loop_length > sample.length + 2U) {
      return false;
    }
  }
  song.sample_data = decode_be32(bytes + kSampleDataAt);
  if (total_sample_length(song.header) <= 2 || song.sample_data < kCellsPerPattern ||
      song.sample_data > file_size - kPatternsAt) {
    return false;
  }
  for (std::size_t i = 0; i < kOrderCount; ++i) {
    song.offsets[i] = decode_be32(bytes + kOffsetsAt + 4 * i);
    const bool fits = i < song.positions
                          ? song.offsets[i] <= song.sample_data - kCellsPerPattern
                          : song.offsets[i] == 0;
    if (!fits) {
      return false;
    }
  }
  song.header.song_length = static_cast<std::uint8_t>(song.positions);
  song.header.restart = kNoRestart;
  return true;
}

// The pattern at bytes[at], unsqueezed into pattern, reading no further
// than end; false where it runs past end or a cell has a first byte that
// the packer never writes.
bool read_pattern(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t end,
                  std::uint8_t* pattern) {
  for (std::size_t cell = 0; cell < kCellsPerPattern; ++cell) {
    std::uint8_t* out = pattern + cell * kCellSize;
    if (at >= end) {
      return false;
    }
    if (bytes[at] == kEmptyCell) {
      std::fill_n(out, kCellSize, 0);
      ++at;
      continue;
    }
    if (bytes[at] > kEmptyCell || end - at < kCellSize) {
      return false;
    }
    const std::uint8_t* in = bytes.data() + at;
    const unsigned sample = ((in[0] >> 4) << 2) | (in[2] >> 6);
    if ((in[2] & 0x30) != 0) {
      return false;  // bits the packer leaves clear
    }
    out[0] = static_cast<std::uint8_t>((sample & 0x10) | (in[0] & 0x0F));
    out[1] = in[1];
    out[2] = static_cast<std::uint8_t>(((sample & 0x0F) << 4) | (in[2] & 0x0F));
    out[3] = in[3];
    at += kCellSize;
  }
  return true;
}

}  // namespace

bool is_startrekker_packer(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  StoredSong song;
  if (!read_song(front, file_size, song)) {
    return false;
  }
  // The first played pattern reads as this packer writes cells, where
  // front holds it.
  std::array<std::uint8_t, kPatternSize> pattern{};
  const std::size_t first = kPatternsAt + song.offsets[0];
  const std::size_t end = kPatternsAt + song.sample_data;
  if (end <= front.size()) {
    return read_pattern(front, first, end, pattern.data());
  }
  return first + kPatternSize > front.size() ||
         read_pattern(front, first, first + kPatternSize, pattern.data());
}

bool rebuild_startrekker_packer(std::span<const std::uint8_t> file,
                                std::vector<std::uint8_t>& module) {
  StoredSong song;
  if (!read_song(file, file.size(), song)) {
    return false;
  }
  RebuiltModule rebuilt;
  rebuilt.header = song.header;
  const std::size_t end = kPatternsAt + song.sample_data;
  const auto read = [&](std::uint32_t offset, std::uint8_t* pattern) {
    return read_pattern(file, kPatternsAt + offset, end, pattern);
  };
  if (!rebuild_addressed_patterns(
          std::span<const std::uint32_t>(song.offsets.data(), song.positions), read, rebuilt)) {
    return false;
  }
  if (!copy_sample_data(file, end, rebuilt)) {
    return false;
  }
  module = assemble_module(rebuilt);
  return true;
}

}  // namespace qvl
