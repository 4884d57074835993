// Titanics Player: 15 samples named by their addresses, and patterns
// stored as lists of the cells that are not empty.
//
//   0     15 sample records of 12 bytes: the address of the sample's bytes
//         (0 for none), its length, a zero byte (no finetune), the volume,
//         the loop start and loop length, in words
//   180   each position's pattern address (words), then 0xFFFF
//   then  the patterns, each a list of 4-byte events: a byte whose bit 7
//         marks the last event and whose bits 0 to 6 count the rows from
//         the event before (the first event is on row 0, whatever its
//         count says); the channel (bits 6-7) and the note number (bits
//         0-5, 1 to 36; 0, or any number off the table, for none, the
//         event's sample and effect still played); the sample (below 16)
//         and the effect; the parameter
//   then  the samples' bytes, at their addresses.
#include <array>
#include <cstring>

#include "packers/packed_patterns.h"
#include "packers/song_packer.h"

namespace qvl::packed {
namespace {

constexpr std::size_t kTitanicsSamples = 15;
constexpr std::size_t kRecordSize = 12;
constexpr std::size_t kListAt = kTitanicsSamples * kRecordSize;  // 180
constexpr std::uint16_t kListEnd = 0xFFFF;
constexpr std::size_t kEventSize = 4;
constexpr std::uint8_t kLastEvent = 0x80;
constexpr std::uint8_t kNoRestart = 127;

// Each position's pattern address, and each sample's.
struct TitanicsSong : PackedSong {
  std::vector<std::uint16_t> positions;
  std::array<std::uint32_t, kTitanicsSamples> sample_at{};
};

bool read_song(Bytes front, std::uint64_t file_size, TitanicsSong& song) {
  if (front.size() < kListAt + 2) {
    return false;
  }
  for (std::size_t i = 0; i < kTitanicsSamples; ++i) {
    const std::uint8_t* record = front.data() + i * kRecordSize;
    SampleHeader& sample = song.header.samples[i];
    song.sample_at[i] = be32(front, i * kRecordSize);
    sample.length = 2U * decode_be16(record + 4);
    sample.volume = record[7];
    sample.loop_start = 2U * decode_be16(record + 8);
    const std::uint16_t loop_words = decode_be16(record + 10);
    sample.loop_length = 2U * loop_words;
    if (record[6] != 0 || loop_words == 0 ||
        !is_plausible_sample(sample, LoopRule::starts_inside) ||
        (song.sample_at[i] == 0 && sample.length != 0) ||
        (song.sample_at[i] != 0 && song.sample_at[i] < kListAt)) {
      return false;
    }
  }
  for (std::size_t at = kListAt;; at += 2) {
    if (!has_bytes(front, at, 2) || song.positions.size() > kOrderCount) {
      return false;
    }
    const std::uint16_t address = decode_be16(front.data() + at);
    if (address == kListEnd) {
      break;
    }
    if (address < kListAt || address >= file_size) {
      return false;
    }
    song.positions.push_back(address);
  }
  clear_samples_from(song.header, kTitanicsSamples);
  song.header.restart = kNoRestart;
  return !song.positions.empty() && song.positions.size() <= kOrderCount &&
         has_sample_data(song.header);
}

// The events from at on into pattern; false when they run outside bytes
// or past the last row.
bool read_pattern(Bytes bytes, std::size_t at, std::span<std::uint8_t> pattern) {
  std::size_t row = 0;
  for (bool first = true;; first = false) {
    if (!has_bytes(bytes, at, kEventSize)) {
      return false;
    }
    const std::uint8_t* event = bytes.data() + at;
    at += kEventSize;
    row += first ? 0 : event[0] & ~kLastEvent;
    if (row >= kRowCount) {
      return false;
    }
    put_cell(pattern, cell_offset(0, row, event[1] >> 6),
             encode_cell(note_period_or_none(event[1] & 0x3F), event[2] >> 4, event[2] & 0x0F,
                         event[3]));
    if ((event[0] & kLastEvent) != 0) {
      return true;
    }
  }
}

// No mark: the patterns that front holds must read.
bool is_titanics_player(Bytes front, std::uint64_t file_size) {
  TitanicsSong song;
  if (!read_song(front, file_size, song)) {
    return false;
  }
  std::vector<std::uint8_t> pattern(kPatternSize);
  for (const std::uint16_t at : song.positions) {
    if (at + kEventSize <= front.size() && !read_pattern(front, at, pattern)) {
      return false;
    }
  }
  return true;
}

bool rebuild_titanics_player(Bytes file, std::vector<std::uint8_t>& module) {
  TitanicsSong song;
  if (!read_song(file, file.size(), song)) {
    return false;
  }
  RebuiltModule rebuilt;
  rebuilt.header = song.header;
  const auto read = [&](std::uint16_t address, std::span<std::uint8_t> pattern) {
    return read_pattern(file, address, pattern);
  };
  return rebuild_addressed_patterns(std::span<const std::uint16_t>(song.positions), read,
                                    rebuilt) &&
         assemble_with_addressed_samples(rebuilt, file, song.sample_at, module);
}

}  // namespace

extern const SongPacker kTitanicsPlayer{
    .name = "Titanics Player",
    .prefixes = {},
    .mark = PackerMark::none,
    .matches = is_titanics_player,
    .rebuild = rebuild_titanics_player,
};

}  // namespace qvl::packed
