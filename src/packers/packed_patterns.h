// Rebuilding a packed song's patterns in the plain layout (64 rows of 4
// cells of 4 bytes), from the ways packers store them: patterns of cells
// of their own, tracks of one channel that positions name, tables of the
// four tracks of each pattern, and patterns named by their addresses. Many
// packers keep no pattern numbers: an order position names the four tracks
// it plays, or the place where its pattern is stored, and the rebuilt
// module numbers the distinct ones in the order in which they first play,
// which gives the patterns a ProTracker module would hold, less those that
// no position plays.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "packers/packed_song.h"
#include "protracker/cell.h"
#include "protracker/header.h"
#include "protracker/periods.h"

namespace qvl::packed {

// The period of a note number as packers store it: 0 for none, 1 to 36
// the table's notes. note is 36 at most.
constexpr std::uint16_t stored_note_period(unsigned note) {
  return note == 0 ? 0 : note_period(static_cast<std::uint8_t>(note));
}

// The same, false for a number above 36.
constexpr bool note_to_period(unsigned note, std::uint16_t& period) {
  if (note > kNoteCount) {
    return false;
  }
  period = stored_note_period(note);
  return true;
}

// The same for the layouts whose players take any number off the table
// for no note: 0 for it too.
constexpr std::uint16_t note_period_or_none(unsigned note) {
  return note <= kNoteCount ? stored_note_period(note) : 0;
}

// A pattern ends behind the row of its first position jump or pattern
// break, which the packers that store what plays store no further.
constexpr bool ends_pattern(std::uint8_t effect) {
  return effect == kPositionJump || effect == kPatternBreak;
}

// Volume slides (and the slides that go with a portamento or vibrato)
// stored as one signed byte: +x slides up by x, -y down by y.
constexpr std::uint8_t decode_signed_slide(std::uint8_t stored) {
  if (stored > 0x80) {
    return static_cast<std::uint8_t>(0x100 - stored);
  }
  return static_cast<std::uint8_t>((stored << 4) & 0xF0);
}

// A pattern break's row counted in binary, as ProTracker writes it: two
// decimal digits. Rows past 63 break to row 0, as ProTracker plays them.
constexpr std::uint8_t row_to_decimal(std::uint8_t row) {
  return row < kRowCount ? static_cast<std::uint8_t>(((row / 10) << 4) | (row % 10)) : 0;
}

// The highest first byte of a plain cell: the high bits of a sample number
// up to 31 and of a period up to 1023, the highest a note of the table has.
inline constexpr std::uint8_t kHighestFirstCellByte = 0x13;

// Where the cell of a row and channel stands among patterns of the plain
// layout.
constexpr std::size_t cell_offset(std::size_t pattern, std::size_t row, std::size_t channel) {
  return pattern * kPatternSize + (row * kChannelCount + channel) * kCellSize;
}

// Writes a plain cell at offset among rebuilt patterns (or in one).
inline void put_cell(std::span<std::uint8_t> patterns, std::size_t offset, const CellBytes& cell) {
  std::copy(cell.begin(), cell.end(), patterns.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The plain cell that a layout stores as it is, at stored.
inline CellBytes plain_cell_at(const std::uint8_t* stored) {
  CellBytes cell;
  std::copy(stored, stored + kCellSize, cell.begin());
  return cell;
}

// Pattern number among the rebuilt patterns, for a reader that fills one.
inline std::span<std::uint8_t> pattern_of(std::span<std::uint8_t> patterns, std::size_t number) {
  return patterns.subspan(number * kPatternSize, kPatternSize);
}

// The 64 rows of a track that skips runs of empty rows, into channel of
// pattern: step(at, cell) reads the step stored at at, moves at past it
// and gives the rows it covers, with the cell of its first row in cell (a
// run's stays empty), or 0 for bytes the layout never writes or that run
// out. A run may reach past the last row.
template <typename Step>
bool read_track_of_runs(std::size_t& at, std::span<std::uint8_t> pattern, std::size_t channel,
                        Step step) {
  for (std::size_t row = 0; row < kRowCount;) {
    CellBytes cell{};
    const std::size_t rows = step(at, cell);
    if (rows == 0) {
      return false;
    }
    put_cell(pattern, cell_offset(0, row, channel), cell);
    row += rows;
  }
  return true;
}

// Whether each stored cell of cell_size bytes from at up to end passes
// test(cell), as far as bytes hold them (bytes may be the file's front).
template <typename Test>
bool cells_pass(Bytes bytes, std::size_t at, std::size_t end, std::size_t cell_size, Test test) {
  const std::size_t held = end < bytes.size() ? end : bytes.size();
  for (std::size_t cell = at; cell + cell_size <= held; cell += cell_size) {
    if (!test(bytes.data() + cell)) {
      return false;
    }
  }
  return true;
}

// The patterns of a layout that stores them whole, count patterns of 256
// cells of cell_size bytes from at on: decode(stored, cell) gives the plain
// cell of each, false for one the layout never writes. False too when the
// file ends before them.
template <typename Decode>
bool decode_patterns(Bytes file, std::size_t at, std::size_t count, std::size_t cell_size,
                     Decode decode, std::vector<std::uint8_t>& patterns) {
  if (!has_bytes(file, at, count * kCellsPerPattern * cell_size)) {
    return false;
  }
  patterns.assign(count * kPatternSize, 0);
  for (std::size_t cell = 0; cell < count * kCellsPerPattern; ++cell) {
    CellBytes plain{};
    if (!decode(file.data() + at + cell * cell_size, plain)) {
      return false;
    }
    put_cell(patterns, cell * kCellSize, plain);
  }
  return true;
}

// The patterns of a layout that stores them whole from song.patterns_at
// on, in cells of 4 bytes of its own that decode(stored, cell) makes plain
// (false for one the layout never writes): the pattern reader of
// rebuild_song for such a layout.
template <bool (*decode)(const std::uint8_t* stored, CellBytes& cell)>
bool read_whole_patterns(Bytes file, PackedSong& song, RebuiltModule& rebuilt) {
  return decode_patterns(file, song.patterns_at, song.pattern_count, kCellSize, decode,
                         rebuilt.patterns);
}

// Fills header's song length and order table from positions (at most 128)
// and returns the distinct keys, pattern 0's first. Behind the song length
// the order table holds 0.
template <typename Key>
std::vector<Key> number_patterns(std::span<const Key> positions, SourceHeader& header) {
  std::vector<Key> patterns;
  header.orders = {};
  header.song_length = static_cast<std::uint8_t>(positions.size());
  for (std::size_t position = 0; position < positions.size() && position < kOrderCount;
       ++position) {
    std::size_t number = 0;
    while (number < patterns.size() && !(patterns[number] == positions[position])) {
      ++number;
    }
    if (number == patterns.size()) {
      patterns.push_back(positions[position]);
    }
    header.orders[position] = static_cast<std::uint8_t>(number);
  }
  return patterns;
}

// The four tracks (one a channel) that an order position plays.
using TrackSet = std::array<std::uint8_t, kChannelCount>;

// A song kept as tracks: the positions' tracks, the tracks' count as
// pattern_count and where they start as patterns_at.
struct TrackedSong : PackedSong {
  std::vector<TrackSet> positions;
};

// The patterns of a song kept as tracks, into rebuilt, whose header gets
// the song length and order table. cell_at(track, row, cell) gives the
// plain cell of a track's row and says false when that cell is damaged
// or outside the file.
template <typename CellAt>
bool rebuild_track_patterns(std::span<const TrackSet> positions, CellAt cell_at,
                            RebuiltModule& rebuilt) {
  const std::vector<TrackSet> patterns = number_patterns(positions, rebuilt.header);
  rebuilt.patterns.assign(patterns.size() * kPatternSize, 0);
  for (std::size_t pattern = 0; pattern < patterns.size(); ++pattern) {
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
      for (std::size_t row = 0; row < kRowCount; ++row) {
        CellBytes cell{};
        if (!cell_at(patterns[pattern][channel], row, cell)) {
          return false;
        }
        put_cell(rebuilt.patterns, cell_offset(pattern, row, channel), cell);
      }
    }
  }
  return true;
}

// A song kept as a table, from track_table on, of each pattern's four
// track offsets into the track data, track_data_size bytes from
// patterns_at on.
struct TableSong : PackedSong {
  std::size_t track_table = 0;
  std::size_t track_data_size = 0;
};

// In which order a table names each pattern's four tracks.
enum class ChannelOrder { first_to_fourth, fourth_to_first };

// The count patterns of a layout that keeps, for each, a table of the
// offsets (words) of its four tracks from table_at on: read_track(offset,
// pattern, channel) rebuilds the track at offset into that channel of that
// pattern in patterns, and says false when it does not read.
template <typename ReadTrack>
bool rebuild_table_patterns(Bytes file, std::size_t table_at, std::size_t count, ChannelOrder order,
                            ReadTrack read_track, std::vector<std::uint8_t>& patterns) {
  patterns.assign(count * kPatternSize, 0);
  for (std::size_t pattern = 0; pattern < count; ++pattern) {
    for (std::size_t stored = 0; stored < kChannelCount; ++stored) {
      const std::size_t offset = be16(file, table_at + 2 * (pattern * kChannelCount + stored));
      const std::size_t channel =
          order == ChannelOrder::first_to_fourth ? stored : kChannelCount - 1 - stored;
      if (!read_track(offset, pattern, channel)) {
        return false;
      }
    }
  }
  return true;
}

// The patterns of a TableSong into rebuilt: read_track(track_data, offset,
// pattern, channel) rebuilds the track at offset in the song's track data
// into that channel of that pattern of rebuilt.patterns.
template <typename ReadTrack>
bool rebuild_table_song(Bytes file, const TableSong& song, ChannelOrder order, ReadTrack read_track,
                        RebuiltModule& rebuilt) {
  const Bytes track_data = file.subspan(song.patterns_at, song.track_data_size);
  return rebuild_table_patterns(
      file, song.track_table, song.pattern_count, order,
      [&](std::size_t offset, std::size_t pattern, std::size_t channel) {
        return read_track(track_data, offset, pattern, channel);
      },
      rebuilt.patterns);
}

// The patterns stored at addresses, pattern n at the n-th, into patterns:
// read_pattern(address, pattern) fills one pattern's 1024 bytes and says
// false when it does not read.
template <typename Address, typename ReadPattern>
bool read_patterns_at(std::span<const Address> addresses, ReadPattern read_pattern,
                      std::vector<std::uint8_t>& patterns) {
  patterns.assign(addresses.size() * kPatternSize, 0);
  for (std::size_t pattern = 0; pattern < addresses.size(); ++pattern) {
    if (!read_pattern(addresses[pattern], pattern_of(patterns, pattern))) {
      return false;
    }
  }
  return true;
}

// The patterns that positions (addresses) name into rebuilt, whose header
// gets the song length and order table; read_pattern as read_patterns_at's.
template <typename Address, typename ReadPattern>
bool rebuild_addressed_patterns(std::span<const Address> positions, ReadPattern read_pattern,
                                RebuiltModule& rebuilt) {
  const std::vector<Address> patterns = number_patterns(positions, rebuilt.header);
  return read_patterns_at(std::span<const Address>(patterns), read_pattern, rebuilt.patterns);
}

}  // namespace qvl::packed
