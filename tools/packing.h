// What the packers for tests share: a plain module taken apart (its
// header, its patterns as stored, its samples' bytes, its cells as note
// numbers, the distinct tracks its patterns are made of), and small writers
// of the fields packers store. A writer of a layout takes a plain
// 31-sample, 4-channel module (as build_module makes one) and lays its
// song out as that packer would, from the layout as the public notes
// describe it (beside its reader, in src/packers/).
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

#include "module_builder.h"
#include "packers/three_byte_cells.h"
#include "protracker/cell.h"
#include "protracker/header.h"

namespace qvl::build {

using Bytes = std::vector<std::uint8_t>;

// A cell with its period as a note number, 0 for none, else 1 to 36 (a
// period off the note table as its nearest note: packers keep note
// numbers, not periods).
struct PlainCell {
  std::uint8_t note = 0;
  std::uint8_t sample = 0;
  std::uint8_t effect = 0;
  std::uint8_t parameter = 0;

  bool empty() const { return note == 0 && sample == 0 && effect == 0 && parameter == 0; }
  bool operator==(const PlainCell&) const = default;
};

// A plain module's header, its patterns 0 to the highest that its order
// table names, and its samples' bytes.
struct ModuleParts {
  SourceHeader header;
  std::vector<Pattern> patterns;
  Bytes sample_data;
};

ModuleParts take_apart(std::span<const std::uint8_t> module);

// The cell of a pattern (row × 4 + channel).
const std::uint8_t* cell_of(const Pattern& pattern, std::size_t index);
PlainCell plain_cell(const Pattern& pattern, std::size_t index);
bool is_empty_cell(const std::uint8_t* cell);

// The note number of a period, 0 for none.
std::uint8_t note_of(std::uint16_t period);

// The highest pattern the song plays.
std::uint8_t highest_played_pattern(const ModuleParts& song);

// The patterns the song plays, in the order it first plays them.
std::vector<std::uint8_t> patterns_in_playing_order(const ModuleParts& song);

// The highest sample that has bytes or that a cell names (at least 1), and
// the bytes of samples 1 to last.
std::size_t last_kept_sample(const ModuleParts& song);
void put_kept_samples(const ModuleParts& song, std::size_t last, Bytes& out);

// The distinct tracks (one channel of one pattern: 64 cells) of a song, and
// the track each channel of each pattern plays.
using Track = std::array<std::uint8_t, kRowCount * kCellSize>;
struct SongTracks {
  std::vector<Track> tracks;
  std::vector<std::array<std::uint16_t, kChannelCount>> of_pattern;
};

SongTracks split_tracks(const ModuleParts& song);

// Each track's rows as four bytes: note_byte(period), the sample, the
// effect and its parameter.
template <typename NoteByte>
void append_note_byte_tracks(Bytes& out, const SongTracks& split, NoteByte note_byte) {
  for (const Track& track : split.tracks) {
    for (std::size_t row = 0; row < kRowCount; ++row) {
      const std::uint8_t* cell = track.data() + row * kCellSize;
      out.push_back(note_byte(cell_period(cell)));
      out.push_back(cell_sample(cell));
      out.push_back(cell[2] & 0x0F);
      out.push_back(cell[3]);
    }
  }
}

// One channel of a pattern as the packers that skip runs of empty rows
// store it: put_run(rows, out) stores a run of empty rows, put_cell(cell,
// out) a cell that is not empty.
template <typename PutRun, typename PutCell>
Bytes encode_track_with_runs(const Pattern& pattern, unsigned channel, PutRun put_run,
                             PutCell put_cell) {
  Bytes out;
  unsigned empty_rows = 0;
  for (unsigned row = 0; row <= kRowCount; ++row) {
    const bool behind = row == kRowCount;
    const PlainCell cell = behind ? PlainCell{} : plain_cell(pattern, row * kChannelCount + channel);
    if (!behind && cell.empty()) {
      ++empty_rows;
      continue;
    }
    if (empty_rows > 0) {
      put_run(empty_rows, out);
      empty_rows = 0;
    }
    if (!behind) {
      put_cell(cell, out);
    }
  }
  return out;
}

// The 8-byte sample record without a name: length, finetune, volume, loop
// start and loop length, in words.
void put_packed_samples(Bytes& bytes, const SourceHeader& header);

// A module's first 1080 bytes, for the layouts that keep them: title,
// sample records, song length, restart byte and order table.
Bytes module_front(std::span<const std::uint8_t> module);

// The patterns in 3-byte cells of the dialect (their periods table notes).
void append_three_byte_patterns(Bytes& out, const ModuleParts& song,
                                const packed::CellDialect& dialect);

// Appends by resizing and copying: g++ 12 at -O3 warns falsely about
// vector::insert at the end of a vector built from a range.
template <typename Iterator>
void append(Bytes& out, Iterator first, Iterator last) {
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(std::distance(first, last)));
  std::copy(first, last, out.begin() + static_cast<std::ptrdiff_t>(at));
}

void append_text(Bytes& out, std::string_view text);

void put_be16(Bytes& out, unsigned value);
void put_be32(Bytes& out, std::uint32_t value);
void set_be16(Bytes& out, std::size_t at, unsigned value);
void set_be32(Bytes& out, std::size_t at, std::uint32_t value);

// The packers' ways to store an effect's parameter: a volume slide (and the
// slides that go with a portamento or vibrato) as one signed byte, +x up
// by x and -y down by y; a pattern break's row (ProTracker's two decimal
// digits) counted in binary, rows past 63 as row 0.
constexpr std::uint8_t encode_signed_slide(std::uint8_t parameter) {
  const std::uint8_t up = parameter >> 4;
  const std::uint8_t down = parameter & 0x0F;
  if (up != 0) {
    return up;
  }
  return static_cast<std::uint8_t>((0x100 - down) & 0xFF);
}

constexpr std::uint8_t decimal_to_row(std::uint8_t parameter) {
  const unsigned row = (parameter >> 4) * 10U + (parameter & 0x0F);
  return row < kRowCount ? static_cast<std::uint8_t>(row) : 0;
}

}  // namespace qvl::build
