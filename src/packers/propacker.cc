#include "packers/propacker.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "io/byte_order.h"
#include "packers/packed_bytes.h"
#include "packers/pattern_order.h"

namespace qvl {
namespace {

constexpr std::size_t kSongLengthAt = kSampleCount * kPackedSampleSize;  // 248
constexpr std::size_t kRestartAt = kSongLengthAt + 1;
constexpr std::size_t kTrackListAt = kRestartAt + 1;                            // 250
constexpr std::size_t kTracksAt = kTrackListAt + kChannelCount * kOrderCount;  // 762
constexpr std::size_t kPlainTrackSize = kRowCount * kCellSize;                 // 1.0: 256
constexpr std::size_t kIndexTrackSize = kRowCount * 2;                         // 2.1, 3.0: 128
constexpr std::uint8_t kHighestRestart = 127;

static_assert(kTracksAt == 762);

struct ProPackerSong {
  SourceHeader header;
  std::vector<TrackSet> positions;
  std::size_t track_count = 0;  // every track the list names, played or not
};

// The header, when its fields hold what ProPacker writes.
bool read_song(std::span<const std::uint8_t> front, ProPackerSong& song) {
  if (front.size() < kTracksAt) {
    return false;
  }
  song = ProPackerSong{};
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    song.header.samples[i] = decode_packed_sample(front.data() + i * kPackedSampleSize);
    if (!is_plausible_sample(song.header.samples[i])) {
      return false;
    }
  }
  const std::uint8_t length = front[kSongLengthAt];
  song.header.restart = front[kRestartAt];
  if (length == 0 || length > kOrderCount || song.header.restart > kHighestRestart ||
      total_sample_length(song.header) <= 2) {
    return false;
  }
  for (std::size_t position = 0; position < kOrderCount; ++position) {
    TrackSet tracks{};
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
      tracks[channel] = front[kTrackListAt + channel * kOrderCount + position];
      song.track_count = std::max<std::size_t>(song.track_count, tracks[channel] + 1U);
    }
    if (position < length) {
      song.positions.push_back(tracks);
    }
  }
  return true;
}

// A cell's first byte holds the high bits of a sample number up to 31 and
// of a period up to 1023.
bool is_plausible_cell(const std::uint8_t* cell) { return cell[0] <= 0x13; }

bool are_plausible_cells(std::span<const std::uint8_t> cells) {
  for (std::size_t at = 0; at + kCellSize <= cells.size(); at += kCellSize) {
    if (!is_plausible_cell(cells.data() + at)) {
      return false;
    }
  }
  return true;
}

// 2.1 and 3.0: the words that name cells, and the table they name.
struct CellTable {
  std::size_t table_at = 0;  // the table's first cell
  std::size_t table_size = 0;
  unsigned index_unit = 1;  // 2.1 counts cells, 3.0 bytes (cells × 4)
};

std::size_t index_words_end(const ProPackerSong& song) {
  return kTracksAt + song.track_count * kIndexTrackSize;
}

// The table of cells, when its size is the one that its highest index
// names and every index is a whole cell. Only the words and the size need
// to be in front.
bool read_cell_table(std::span<const std::uint8_t> front, std::uint64_t file_size,
                     const ProPackerSong& song, unsigned index_unit, CellTable& table) {
  const std::size_t words_end = index_words_end(song);
  if (!packed::has_bytes(front, words_end, 4) || words_end + 4 > file_size) {
    return false;
  }
  unsigned highest = 0;
  for (std::size_t at = kTracksAt; at < words_end; at += 2) {
    const unsigned index = decode_be16(front.data() + at);
    if (index % index_unit != 0) {
      return false;
    }
    highest = std::max(highest, index / index_unit);
  }
  table.table_size = packed::be32(front, words_end);
  table.table_at = words_end + 4;
  table.index_unit = index_unit;
  return table.table_size == (highest + 1U) * kCellSize;
}

bool is_indexed_propacker(std::span<const std::uint8_t> front, std::uint64_t file_size,
                          unsigned index_unit) {
  ProPackerSong song;
  CellTable table;
  if (!read_song(front, song) || !read_cell_table(front, file_size, song, index_unit, table) ||
      table.table_at + table.table_size > file_size) {
    return false;
  }
  const std::size_t in_front = std::min(table.table_at + table.table_size, front.size());
  return are_plausible_cells(front.subspan(table.table_at, in_front - table.table_at));
}

bool rebuild_indexed_propacker(std::span<const std::uint8_t> file, unsigned index_unit,
                               std::vector<std::uint8_t>& bytes) {
  ProPackerSong song;
  CellTable table;
  if (!read_song(file, song) || !read_cell_table(file, file.size(), song, index_unit, table) ||
      !packed::has_bytes(file, table.table_at, table.table_size)) {
    return false;
  }
  RebuiltSong module;
  module.header = song.header;
  const auto cell_at = [&](std::uint8_t track, std::size_t row, std::uint8_t* cell) {
    const std::size_t word_at = kTracksAt + track * kIndexTrackSize + row * 2;
    const std::size_t number = decode_be16(file.data() + word_at) / table.index_unit;
    std::memcpy(cell, file.data() + table.table_at + number * kCellSize, kCellSize);
    return true;
  };
  if (!rebuild_track_patterns(std::span<const TrackSet>(song.positions), cell_at, module) ||
      !copy_sample_data(file, table.table_at + table.table_size, module)) {
    return false;
  }
  bytes = assemble_module(module);
  return true;
}

}  // namespace

bool is_propacker_10(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  ProPackerSong song;
  if (!read_song(front, song)) {
    return false;
  }
  const std::size_t tracks_end = kTracksAt + song.track_count * kPlainTrackSize;
  if (tracks_end > file_size) {
    return false;
  }
  const std::size_t in_front = std::min(tracks_end, front.size());
  return are_plausible_cells(front.subspan(kTracksAt, in_front - kTracksAt));
}

bool rebuild_propacker_10(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& bytes) {
  ProPackerSong song;
  if (!read_song(file, song)) {
    return false;
  }
  const std::size_t tracks_end = kTracksAt + song.track_count * kPlainTrackSize;
  if (!packed::has_bytes(file, kTracksAt, tracks_end - kTracksAt)) {
    return false;
  }
  RebuiltSong module;
  module.header = song.header;
  const auto cell_at = [&](std::uint8_t track, std::size_t row, std::uint8_t* cell) {
    std::memcpy(cell, file.data() + kTracksAt + track * kPlainTrackSize + row * kCellSize,
                kCellSize);
    return true;
  };
  if (!rebuild_track_patterns(std::span<const TrackSet>(song.positions), cell_at, module) ||
      !copy_sample_data(file, tracks_end, module)) {
    return false;
  }
  bytes = assemble_module(module);
  return true;
}

bool is_propacker_21(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  return is_indexed_propacker(front, file_size, 1);
}

bool rebuild_propacker_21(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  return rebuild_indexed_propacker(file, 1, module);
}

bool is_propacker_30(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  return is_indexed_propacker(front, file_size, kCellSize);
}

bool rebuild_propacker_30(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  return rebuild_indexed_propacker(file, kCellSize, module);
}

}  // namespace qvl
