// Promizer: a song saved together with its replay routine (1.0c, 1.8a,
// 2.0), whose opening instructions start the file, or behind the tag
// "PM40" (4.0). Every version stores its patterns as rows of 4 words, each
// the number of a cell in a table of distinct cells; a pattern ends after
// 64 rows, or after the first row that holds a position jump (B) or a
// pattern break (D).
//
// 1.0c and 1.8a, behind the routine, from a base offset (4452 in 1.0c,
// 4456 in 1.8a):
//
//   base       where the samples' bytes start, counted from base + 4
//   base + 4   the size of the pattern data
//   base + 8   31 sample records of 8 bytes (no names, no title)
//   base + 256 the song length × 4 (a word)
//   base + 258 128 longwords: each position's pattern, by its offset in
//              the pattern data (1.8a; 1.0c's grow likewise as the
//              patterns are stored, from a base not known)
//   base + 770 the pattern data, then the table of cells: ProTracker's
//              cells, each note as the period that its sample's finetune
//              gives it (the period at the note's place in that finetune's
//              table, the sample being the last one the channel named, in
//              the order the patterns are stored)
//
// 2.0, behind the routine, from 5198, and 4.0 from 4, behind its tag:
//
//   base       4.0: the song length (a longword); 2.0: the number of
//              patterns (the byte at base + 1) and the song length × 2
//              (the word at base + 2)
//   base + 4   128 words: each position's pattern, by its offset in the
//              pattern data
//   base + 260 31 sample records of 8 bytes (2.0: the finetune × 2)
//   base + 508 where the samples' bytes start, counted from base
//   base + 512 where the table of cells starts, counted from base
//   base + 516 the pattern data, then the table of cells of 4 bytes: 4.0:
//              the sample, the note (1 to 36), the effect, the parameter;
//              2.0: the sample × 4, the note × 2, the effect, the
//              parameter, and the cell numbered 0 the empty one
#include <algorithm>
#include <array>
#include <cstring>

#include "packers/packed_patterns.h"
#include "packers/song_packer.h"

namespace qvl::packed {
namespace {

enum class CellForm { tuned_periods, doubled_numbers, numbers };

struct PromizerSong;

struct Version {
  std::size_t base;  // where the song's fields start
  CellForm form;
  // The pattern longwords of 1.8a and the later versions are offsets in
  // the pattern data. What 1.0c's count from is not known, only that they
  // grow as the patterns are stored one after another: they are read as
  // keys in that order.
  bool offsets;
  bool (*has_mark)(Bytes front);
  bool (*read_fields)(Bytes front, PromizerSong& song);
};

struct PromizerSong : PackedSong {
  const Version* version = nullptr;
  std::vector<std::uint32_t> positions;  // each position's pattern offset
  std::uint64_t pattern_bytes = 0;
  std::uint64_t cells_at = 0;  // the table of cells, behind the pattern data
  std::uint64_t cell_count = 0;
};

constexpr std::size_t kRowSize = kChannelCount * 2;

// 1.0c and 1.8a: the routine's first instructions, the same in both
// versions, and the bytes by which the two versions' routines differ.
constexpr std::array<std::uint8_t, 16> kRoutineStart = {
    0x60, 0x38, 0x60, 0x00, 0x00, 0xA0, 0x60, 0x00, 0x01, 0x3E, 0x60, 0x00, 0x01, 0x0C, 0x48, 0xE7};
constexpr std::size_t kVersionByteAt = 21;
constexpr std::size_t kVersionWordAt = 36;

template <std::uint8_t version_byte, std::uint8_t word_high, std::uint8_t word_low>
bool has_routine_1x(Bytes front) {
  return front.size() > kVersionWordAt + 1 &&
         std::equal(kRoutineStart.begin(), kRoutineStart.end(), front.begin()) &&
         front[kVersionByteAt] == version_byte && front[kVersionWordAt] == word_high &&
         front[kVersionWordAt + 1] == word_low;
}

// 2.0: its routine's first two branches, and the return and register save
// behind them.
constexpr std::array<std::uint8_t, 8> kRoutine20Start = {0x60, 0x00, 0x00, 0x16,
                                                         0x60, 0x00, 0x01, 0x40};
constexpr std::array<std::uint8_t, 6> kRoutine20Entry = {0x4E, 0x75, 0x48, 0xE7, 0x7F, 0xFE};
constexpr std::size_t kRoutine20EntryAt = 0x16;

bool has_routine_20(Bytes front) {
  return front.size() >= kRoutine20EntryAt + kRoutine20Entry.size() &&
         std::equal(kRoutine20Start.begin(), kRoutine20Start.end(), front.begin()) &&
         std::equal(kRoutine20Entry.begin(), kRoutine20Entry.end(),
                    front.begin() + kRoutine20EntryAt);
}

bool has_tag_40(Bytes front) { return has_mark(front, 0, "PM40"); }

// 1.0c's and 1.8a's fields.
constexpr std::size_t kPatternSizeField = 4;
constexpr std::size_t kSamplesField = 8;
constexpr std::size_t kSongLengthField = kSamplesField + kSampleCount * kPackedSampleSize;  // 256
constexpr std::size_t kAddressesField = kSongLengthField + 2;
constexpr std::size_t kPatternDataField = kAddressesField + kOrderCount * 4;  // 770

// Those of 2.0 and 4.0.
constexpr std::size_t kOffsetsField = 4;
constexpr std::size_t kNumberedSamplesField = kOffsetsField + kOrderCount * 2;  // 260
constexpr std::size_t kSampleBytesField =
    kNumberedSamplesField + kSampleCount * kPackedSampleSize;  // 508
constexpr std::size_t kCellTableField = kSampleBytesField + 4;
constexpr std::size_t kNumberedPatternData = kCellTableField + 4;  // 516
constexpr std::uint32_t kLongest40Song = kOrderCount - 1;

// The fields of 1.0c and 1.8a, when they hold what Promizer writes and
// their offsets agree with each other. Only the fields up to the pattern
// data need to be in front.
bool read_tuned_fields(Bytes front, PromizerSong& song) {
  const std::size_t base = song.version->base;
  if (front.size() < base + kPatternDataField) {
    return false;
  }
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    song.header.samples[i] =
        decode_packed_sample(front.data() + base + kSamplesField + i * kPackedSampleSize);
    if (!is_plausible_sample(song.header.samples[i], LoopRule::starts_inside)) {
      return false;
    }
  }
  const unsigned length_field = be16(front, base + kSongLengthField);
  const unsigned length = length_field / 4;
  song.patterns_at = base + kPatternDataField;
  song.pattern_bytes = be32(front, base + kPatternSizeField);
  const std::uint64_t cells_at = song.patterns_at + song.pattern_bytes;
  song.samples_at = base + 4 + std::uint64_t{be32(front, base)};
  if (length_field % 4 != 0 || length == 0 || length > kOrderCount || song.pattern_bytes % 2 != 0 ||
      song.samples_at < cells_at) {
    return false;
  }
  song.cells_at = cells_at;
  song.cell_count = (song.samples_at - cells_at) / kCellSize;
  for (std::size_t position = 0; position < length; ++position) {
    const std::uint32_t offset = be32(front, base + kAddressesField + position * 4);
    if (song.version->offsets && (offset % kRowSize != 0 || offset >= song.pattern_bytes)) {
      return false;
    }
    song.positions.push_back(offset);
  }
  return true;
}

// The fields of 2.0 and 4.0, on the same terms.
bool read_numbered_fields(Bytes front, PromizerSong& song) {
  const Version& version = *song.version;
  const std::size_t base = version.base;
  if (front.size() < base + kNumberedPatternData) {
    return false;
  }
  std::uint32_t length = be32(front, base);
  if (version.form == CellForm::doubled_numbers) {
    const std::uint16_t doubled = be16(front, base + 2);
    length = doubled % 2 == 0 ? doubled / 2U : 0;
  } else if (length > kLongest40Song) {
    return false;
  }
  if (length == 0 || length > kOrderCount) {
    return false;
  }
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const std::uint8_t* record =
        front.data() + base + kNumberedSamplesField + i * kPackedSampleSize;
    SampleHeader& sample = song.header.samples[i];
    sample = decode_packed_sample(record);
    if (version.form == CellForm::doubled_numbers) {
      sample.finetune = record[2] / 2;
    } else if (sample.length == 0 && std::any_of(record + 2, record + kPackedSampleSize,
                                                 [](std::uint8_t b) { return b != 0; })) {
      return false;  // 4.0 clears the records of samples without bytes
    }
    // The loops are not looked at, as the one reader of these versions
    // looks at none.
    if (!is_plausible_sample(sample, LoopRule::none)) {
      return false;
    }
  }
  song.patterns_at = base + kNumberedPatternData;
  song.cells_at = base + std::uint64_t{be32(front, base + kCellTableField)};
  song.samples_at = base + std::uint64_t{be32(front, base + kSampleBytesField)};
  if (song.cells_at < song.patterns_at || song.samples_at < song.cells_at) {
    return false;
  }
  song.pattern_bytes = song.cells_at - song.patterns_at;
  song.cell_count = (song.samples_at - song.cells_at) / kCellSize;
  for (std::size_t position = 0; position < length; ++position) {
    const std::uint16_t offset = be16(front, base + kOffsetsField + position * 2);
    if (offset % 2 != 0 || offset >= song.pattern_bytes) {
      return false;
    }
    song.positions.push_back(offset);
  }
  return true;
}

bool read_song(Bytes front, std::uint64_t /*file_size*/, PromizerSong& song) {
  if (!song.version->has_mark(front) || !song.version->read_fields(front, song)) {
    return false;
  }
  song.header.restart = 0x7F;
  return true;
}

// The period a note of finetune 0 has, from the one its sample's finetune
// gave it; a period off that finetune's table is kept.
std::uint16_t untuned_period(std::uint16_t period, std::uint8_t finetune) {
  const auto& tuned = FinetunedPeriodTable[finetune & 0x0F];
  const auto found = std::find(tuned.begin(), tuned.end(), period);
  return found == tuned.end() ? period
                              : PeriodTable[static_cast<std::size_t>(found - tuned.begin())];
}

// The cell that number names in the table; false for a number past it, or
// a cell that holds what the version never writes. A 1.x cell is as
// stored, its period still tuned.
bool table_cell(Bytes file, const PromizerSong& song, std::uint16_t number, CellBytes& cell) {
  const CellForm form = song.version->form;
  if (form == CellForm::doubled_numbers && number == 0) {
    cell = {};
    return true;
  }
  if (number >= song.cell_count) {
    return false;
  }
  const std::uint8_t* stored = file.data() + song.cells_at + std::size_t{number} * kCellSize;
  if (form == CellForm::tuned_periods) {
    cell = plain_cell_at(stored);
    return true;
  }
  const bool doubled = form == CellForm::doubled_numbers;
  const unsigned sample = doubled ? stored[0] / 4U : stored[0];
  std::uint16_t period = 0;
  if (sample > kSampleCount || !note_to_period(doubled ? stored[1] / 2U : stored[1], period)) {
    return false;
  }
  cell = encode_cell(period, static_cast<std::uint8_t>(sample), stored[2] & 0x0F, stored[3]);
  return true;
}

bool read_patterns(Bytes file, PromizerSong& song, RebuiltModule& rebuilt) {
  // The pattern data lies in the file when the table behind it does.
  if (!has_bytes(file, song.cells_at, song.cell_count * kCellSize)) {
    return false;
  }
  const std::vector<std::uint32_t> patterns =
      number_patterns(std::span<const std::uint32_t>(song.positions), rebuilt.header);
  rebuilt.patterns.assign(patterns.size() * kPatternSize, 0);
  // The sample a 1.x note without one plays is the channel's last, as the
  // packer saw them: patterns in the order they are stored.
  std::vector<std::size_t> stored_order(patterns.size());
  for (std::size_t i = 0; i < stored_order.size(); ++i) {
    stored_order[i] = i;
  }
  std::sort(stored_order.begin(), stored_order.end(),
            [&](std::size_t a, std::size_t b) { return patterns[a] < patterns[b]; });
  std::array<std::uint8_t, kChannelCount> sample_of_channel{};
  std::uint64_t next_at = 0;  // behind the pattern read last
  for (const std::size_t pattern : stored_order) {
    const std::uint64_t start = song.version->offsets ? patterns[pattern] : next_at;
    bool ended = false;
    for (std::size_t row = 0; row < kRowCount && !ended; ++row) {
      const std::uint64_t row_at = start + row * kRowSize;
      next_at = row_at + kRowSize;
      if (row_at + kRowSize > song.pattern_bytes) {
        return false;
      }
      for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
        CellBytes cell;
        if (!table_cell(file, song, be16(file, song.patterns_at + row_at + channel * 2), cell)) {
          return false;
        }
        const std::uint8_t sample = cell_sample(cell.data());
        if (sample != 0) {
          sample_of_channel[channel] = sample;
        }
        const std::uint16_t period = cell_period(cell.data());
        const std::uint8_t current = sample_of_channel[channel];
        if (song.version->form == CellForm::tuned_periods && period != 0 && current != 0 &&
            current <= kSampleCount) {
          cell = encode_cell(untuned_period(period, rebuilt.header.samples[current - 1U].finetune),
                             sample, cell[2] & 0x0F, cell[3]);
        }
        put_cell(rebuilt.patterns, cell_offset(pattern, row, channel), cell);
        ended = ended || ends_pattern(cell[2] & 0x0F);
      }
    }
  }
  return true;
}

// The routines' instructions are marks that decide: a file that has them
// and does not read is a damaged Promizer song, whatever is wrong. 4.0's
// tag decides with the fields behind it.
bool is_promizer(const Version* version, Bytes front, std::uint64_t file_size) {
  if (version->form != CellForm::numbers) {
    return version->has_mark(front);
  }
  PromizerSong song;
  song.version = version;
  return read_song(front, file_size, song);
}

constexpr Version kVersion10c{4452, CellForm::tuned_periods, false,
                              has_routine_1x<0xCE, 0x10, 0xFC>, read_tuned_fields};
constexpr Version kVersion18a{4456, CellForm::tuned_periods, true,
                              has_routine_1x<0xD2, 0x11, 0x00>, read_tuned_fields};
constexpr Version kVersion20{5198, CellForm::doubled_numbers, true, has_routine_20,
                             read_numbered_fields};
constexpr Version kVersion40{4, CellForm::numbers, true, has_tag_40, read_numbered_fields};

template <const Version* version>
constexpr auto kRebuild =
    rebuild_song<PromizerSong, read_version<PromizerSong, version, read_song>, read_patterns>;

}  // namespace

extern const SongPacker kPromizer18a{
    .name = "Promizer 1.8a",
    .prefixes = {"PM18"},
    .mark = PackerMark::own,
    .matches = is_version<is_promizer, &kVersion18a>,
    .rebuild = kRebuild<&kVersion18a>,
};

extern const SongPacker kPromizer10c{
    .name = "Promizer 1.0c",
    .prefixes = {"PM10"},
    .mark = PackerMark::own,
    .matches = is_version<is_promizer, &kVersion10c>,
    .rebuild = kRebuild<&kVersion10c>,
};

extern const SongPacker kPromizer20{
    .name = "Promizer 2.0",
    .prefixes = {"PM20"},
    .mark = PackerMark::own,
    .matches = is_version<is_promizer, &kVersion20>,
    .rebuild = kRebuild<&kVersion20>,
};

extern const SongPacker kPromizer40{
    .name = "Promizer 4.0",
    .prefixes = {"PM40"},
    .mark = PackerMark::own,
    .matches = is_version<is_promizer, &kVersion40>,
    .rebuild = kRebuild<&kVersion40>,
};

}  // namespace qvl::packed
