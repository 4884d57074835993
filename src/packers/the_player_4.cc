// The Player 4.0A, 4.0B and 4.1A, the replay routine's earlier layout,
// always behind its mark "P40A", "P40B" or "P41A": a set of four tracks for
// every position of the song, each track 64 rows of 4-byte items (a cell,
// then the number of empty rows behind it, or of its repeats), or a
// reference to a run of items elsewhere in the track data. Words and
// longwords are big-endian:
//   0   mark
//   4   byte   patterns the song was made of (not needed)
//   5   byte   positions, 1 to 127
//   6   byte   samples, 0 to 31
//   7   byte   0
//   8   long   where the track data starts, less 4
//   12  long   where the track table starts, less 4
//   16  long   where the sample data starts
//   20  16 bytes a sample: its start in the sample data (long), length
//       (words), loop start in the sample data (long), loop length (words),
//       then 4.0A/4.0B: finetune × 74 (word), 0, volume;
//              4.1A: 0, volume, finetune × 74 (word)
//   track table: four words a position, from the start of the track data
//
// The offsets are taken as Debian's xmp reads them, the only reader of
// this layout at hand. What cannot come back: the title, the sample names,
// the restart byte, the order list's reuse of patterns (each position
// becomes a pattern of its own), effect 8, and the second nibble of a
// volume slide that has both.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "packers/packed_patterns.h"
#include "packers/song_packer.h"

namespace qvl::packed {
namespace {

constexpr std::size_t kHeaderSize = 20;
constexpr std::size_t kSampleEntrySize = 16;
constexpr std::size_t kItemSize = 4;
constexpr std::size_t kTrackPointersSize = kChannelCount * 2;
constexpr std::size_t kOffsetBias = 4;  // track offsets count from behind the mark
constexpr unsigned kMostPositions = 127;
constexpr std::uint16_t kFinetuneStep = 74;  // the bytes of one finetune's period table
constexpr std::uint8_t kReference = 0x80;

enum class Version { v40a, v40b, v41a };

constexpr std::string_view mark_of(Version version) {
  switch (version) {
    case Version::v40a:
      return "P40A";
    case Version::v40b:
      return "P40B";
    case Version::v41a:
      break;
  }
  return "P41A";
}

std::optional<Version> version_of(Bytes file) {
  for (const Version version : {Version::v40a, Version::v40b, Version::v41a}) {
    if (has_mark(file, 0, mark_of(version))) {
      return version;
    }
  }
  return std::nullopt;
}

// A cell from an item's first three bytes, with ProTracker's effects: the
// replay routine keeps an arpeggio as effect 8, and a volume slide up as a
// byte with its top bit set and the amount in its low nibble.
std::optional<CellBytes> cell_of(const std::uint8_t* item, unsigned samples) {
  const std::uint8_t note = (item[0] & 0x7F) >> 1;
  const auto sample = static_cast<std::uint8_t>(((item[0] & 0x01) << 4) | (item[1] >> 4));
  if (note > kNoteCount || sample > samples) {
    return std::nullopt;
  }
  std::uint8_t effect = item[1] & 0x0F;
  std::uint8_t parameter = item[2];
  if (effect == 0x8) {
    effect = 0x0;
  } else if ((effect == 0x5 || effect == 0x6 || effect == 0xA) && parameter > 0x7F) {
    parameter = static_cast<std::uint8_t>(parameter << 4);
  }
  return encode_cell(stored_note_period(note), sample, effect, parameter);
}

// One channel's 64 rows, from the track at start; false when the track
// leaves the file or holds what no track holds.
bool read_track(Bytes file, std::size_t track_data, std::size_t start, unsigned samples,
                std::span<std::uint8_t> patterns, std::size_t pattern, std::size_t channel) {
  unsigned row = 0;
  const auto put = [&](const CellBytes& cell) {
    put_cell(patterns, cell_offset(pattern, row, channel), cell);
    ++row;
  };
  // One item: a cell, then its empty rows or its repeats.
  const auto item_at = [&](std::size_t at) {
    if (at > file.size() || file.size() - at < kItemSize) {
      return false;
    }
    const std::uint8_t* item = file.data() + at;
    const std::optional<CellBytes> cell = cell_of(item, samples);
    if (!cell) {
      return false;
    }
    put(*cell);
    const std::uint8_t count = item[3];
    if (count > 0x7F) {
      for (unsigned repeat = 0x100u - count; repeat > 0; --repeat) {
        if (row == kRowCount) {
          return false;
        }
        put(*cell);
      }
    } else {
      row = std::min<unsigned>(kRowCount, row + count);
    }
    return true;
  };
  std::size_t at = start;
  while (row < kRowCount) {
    if (at > file.size() || file.size() - at < kItemSize) {
      return false;
    }
    const std::uint8_t* item = file.data() + at;
    at += kItemSize;
    if (item[0] != kReference) {
      if (!item_at(at - kItemSize)) {
        return false;
      }
      continue;
    }
    // count - 1, and where the run starts in the track data; the run holds
    // cells, not references.
    std::size_t from = track_data + ((static_cast<std::size_t>(item[2]) << 8) | item[3]);
    for (unsigned left = item[1] + 1u; left > 0; --left, from += kItemSize) {
      if (row == kRowCount || from + kItemSize > file.size() || file[from] == kReference ||
          !item_at(from)) {
        return false;
      }
    }
  }
  return true;
}

bool read_the_player_4(Bytes file, RebuiltModule& rebuilt) {
  const std::optional<Version> version = version_of(file);
  if (!version || file.size() < kHeaderSize) {
    return false;
  }
  const unsigned positions = file[5];
  const unsigned samples = file[6];
  const std::size_t track_data = be32(file, 8) + kOffsetBias;
  const std::size_t track_table = be32(file, 12) + kOffsetBias;
  const std::size_t sample_data = be32(file, 16);
  if (positions == 0 || positions > kMostPositions || samples > kSampleCount ||
      track_data >= file.size() || track_table >= file.size() || sample_data > file.size() ||
      kHeaderSize + samples * kSampleEntrySize > file.size()) {
    return false;
  }

  for (unsigned i = 0; i < samples; ++i) {
    const std::uint8_t* entry = file.data() + kHeaderSize + i * kSampleEntrySize;
    const std::uint32_t start = decode_be32(entry);
    const std::uint32_t length = 2u * decode_be16(entry + 4);
    const std::uint32_t loop_start = decode_be32(entry + 6);
    const std::uint32_t loop_length = 2u * decode_be16(entry + 10);
    const bool finetune_first = *version != Version::v41a;
    const std::uint16_t finetune = decode_be16(entry + (finetune_first ? 12 : 14));
    const std::uint8_t volume = entry[finetune_first ? 15 : 13];
    if (loop_start < start || loop_start - start > length || finetune % kFinetuneStep != 0 ||
        finetune / kFinetuneStep > kHighestFinetune || volume > kHighestVolume ||
        start > file.size() - sample_data || length > file.size() - sample_data - start) {
      return false;
    }
    SampleHeader& sample = rebuilt.header.samples[i];
    sample.length = length;
    sample.finetune = static_cast<std::uint8_t>(finetune / kFinetuneStep);
    sample.volume = volume;
    sample.loop_start = loop_start - start;
    sample.loop_length = std::max<std::uint32_t>(loop_length, 2);
    const auto from = file.begin() + static_cast<std::ptrdiff_t>(sample_data + start);
    rebuilt.sample_data.insert(rebuilt.sample_data.end(), from, from + length);
  }
  clear_samples_from(rebuilt.header, samples);

  if (track_table + positions * kTrackPointersSize > file.size()) {
    return false;
  }
  // Each position its own pattern, its four tracks' offsets counted from
  // the track data.
  const auto read = [&](std::size_t offset, std::size_t position, std::size_t channel) {
    return read_track(file, track_data, track_data + offset, samples, rebuilt.patterns, position,
                      channel);
  };
  if (!rebuild_table_patterns(file, track_table, positions, ChannelOrder::first_to_fourth, read,
                              rebuilt.patterns)) {
    return false;
  }
  for (unsigned position = 0; position < positions; ++position) {
    rebuilt.header.orders[position] = static_cast<std::uint8_t>(position);
  }
  rebuilt.header.song_length = static_cast<std::uint8_t>(positions);
  rebuilt.header.restart = 0x7F;
  return true;
}

// The mark decides: a file with it that does not read is damaged.
bool is_the_player_4(Version version, Bytes front, std::uint64_t /*file_size*/) {
  return has_mark(front, 0, mark_of(version));
}

bool rebuild_the_player_4(Bytes file, std::vector<std::uint8_t>& module) {
  RebuiltModule rebuilt;
  if (!read_the_player_4(file, rebuilt)) {
    return false;
  }
  return assemble_module(rebuilt, module);
}

}  // namespace

extern const SongPacker kThePlayer40a{
    .name = "The Player 4.0A",
    .prefixes = {"P40A"},
    .mark = PackerMark::own,
    .matches = is_version<is_the_player_4, Version::v40a>,
    .rebuild = rebuild_the_player_4,
};

extern const SongPacker kThePlayer40b{
    .name = "The Player 4.0B",
    .prefixes = {"P40B"},
    .mark = PackerMark::own,
    .matches = is_version<is_the_player_4, Version::v40b>,
    .rebuild = rebuild_the_player_4,
};

extern const SongPacker kThePlayer41a{
    .name = "The Player 4.1A",
    .prefixes = {"P41A"},
    .mark = PackerMark::own,
    .matches = is_version<is_the_player_4, Version::v41a>,
    .rebuild = rebuild_the_player_4,
};

}  // namespace qvl::packed
