// Magnetic Fields Packer's two files, as the packer writes them (see
// src/packers/magnetic_fields_packer.cc): the song, in which every
// position is a pattern of its own (the order table counts up from 0), each
// distinct track written once, and each track a tree of its rows whose
// equal blocks and equal cells are written once, first the track's 4
// bytes, then its blocks of the second and third level, then its cells;
// and the sample file, every sample's bytes one after another.
#include <algorithm>
#include <map>
#include <string>

#include "test_layouts.h"

namespace qvl::build {
namespace {

constexpr std::size_t kBlock = 4;

// A track's tree: its cells, its blocks of four cells (half offsets) and
// of four of those (offsets), and the four offsets of those in front.
Bytes encode_track(const Track& track) {
  std::vector<std::array<std::uint8_t, kCellSize>> cells;
  std::array<std::size_t, kRowCount> cell_of_row{};
  for (std::size_t row = 0; row < kRowCount; ++row) {
    std::array<std::uint8_t, kCellSize> cell{};
    std::copy_n(track.begin() + static_cast<std::ptrdiff_t>(row * kCellSize), kCellSize,
                cell.begin());
    const auto found = std::find(cells.begin(), cells.end(), cell);
    cell_of_row[row] = static_cast<std::size_t>(found - cells.begin());
    if (found == cells.end()) {
      cells.push_back(cell);
    }
  }
  // The blocks of the third level (four rows' cells each), and of the
  // second (four of those), as the indexes of what they hold.
  using Block = std::array<std::size_t, kBlock>;
  std::vector<Block> thirds;
  std::vector<Block> seconds;
  std::array<std::size_t, kBlock> first{};
  const auto add = [](std::vector<Block>& blocks, const Block& block) {
    const auto found = std::find(blocks.begin(), blocks.end(), block);
    if (found == blocks.end()) {
      blocks.push_back(block);
      return blocks.size() - 1;
    }
    return static_cast<std::size_t>(found - blocks.begin());
  };
  for (std::size_t k = 0; k < kBlock; ++k) {
    Block second{};
    for (std::size_t x = 0; x < kBlock; ++x) {
      Block third{};
      for (std::size_t y = 0; y < kBlock; ++y) {
        third[y] = cell_of_row[(k * kBlock + x) * kBlock + y];
      }
      second[x] = add(thirds, third);
    }
    first[k] = add(seconds, second);
  }
  const std::size_t seconds_at = kBlock;
  const std::size_t thirds_at = seconds_at + kBlock * seconds.size();
  const std::size_t cells_at = thirds_at + kBlock * thirds.size();
  Bytes out;
  for (const std::size_t second : first) {
    out.push_back(static_cast<std::uint8_t>(seconds_at + kBlock * second));
  }
  for (const Block& second : seconds) {
    for (const std::size_t third : second) {
      out.push_back(static_cast<std::uint8_t>(thirds_at + kBlock * third));
    }
  }
  for (const Block& third : thirds) {
    for (const std::size_t cell : third) {
      out.push_back(static_cast<std::uint8_t>((cells_at + kCellSize * cell) / 2));
    }
  }
  for (const auto& cell : cells) {
    append(out, cell.begin(), cell.end());
  }
  return out;
}

Bytes pack(std::span<const std::uint8_t> module) {
  const ModuleParts song = take_apart(module);
  const std::uint8_t positions = played_positions(song.header.song_length);
  Bytes out;
  put_packed_samples(out, song.header);
  out.push_back(positions);
  out.push_back(127);
  for (std::size_t position = 0; position < kOrderCount; ++position) {
    out.push_back(static_cast<std::uint8_t>(position < positions ? position : 0));
  }
  put_be16(out, positions);
  put_be16(out, positions);
  Bytes tracks;
  std::map<std::string, std::size_t> written;  // the tracks' bytes as keys
  for (std::size_t position = 0; position < positions; ++position) {
    const Pattern& pattern = song.patterns[song.header.orders[position]];
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
      Track track{};
      for (std::size_t row = 0; row < kRowCount; ++row) {
        std::copy_n(cell_of(pattern, row * kChannelCount + channel), kCellSize,
                    track.begin() + static_cast<std::ptrdiff_t>(row * kCellSize));
      }
      const Bytes encoded = encode_track(track);
      const auto [at, added] =
          written.try_emplace(std::string(encoded.begin(), encoded.end()), tracks.size());
      if (added) {
        append(tracks, encoded.begin(), encoded.end());
      }
      put_be16(out, static_cast<unsigned>(at->second));
    }
  }
  append(out, tracks.begin(), tracks.end());
  return out;
}

Bytes pack_samples(std::span<const std::uint8_t> module) { return take_apart(module).sample_data; }

// Cut inside its tracks, the song is no song at all; cut or spoilt in its
// header, too (it has no mark).
std::vector<DamagedSong> damaged(const TestLayout& layout) {
  const Bytes song = packed_song(layout);
  return {
      {"MFP_cut_inside_the_tracks", cut_to(song, song.size() - 1), ""},
      {"MFP_count_twice_over", with_word(song, 380, 1), ""},
  };
}

// One pattern a position, so its order table plays each in turn: the test
// songs' patterns played again are patterns of their own, as in every
// file of this layout.
constexpr TestLayout kRows[] = {{
    .variant = "MFP",
    .format = "Magnetic Fields Packer",
    .pack = pack,
    .pack_samples = pack_samples,
    .songs = kPlainSongs,
    .loses = {.title = true, .sample_names = true},
    .xmp_type = "Magnetic Fields Packer",
    .damaged = damaged,
    .seed = "mfp.seed",
}};

}  // namespace

std::span<const TestLayout> layouts_of_magnetic_fields_packer() { return kRows; }

}  // namespace qvl::build
