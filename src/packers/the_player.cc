// The Player 5.0A, 6.0A and 6.1A: a replay routine for demos whose
// converter stores a ProTracker song as tracks, one byte stream a channel
// and pattern, in which a note takes two to four bytes, empty rows and
// repeated rows are counted, and a run of rows may be taken from earlier
// in the stream. Samples are cut at their loop's end, unused ones are
// dropped and the rest numbered anew, and the sample bytes may be stored
// as differences (8-bit delta).
//
// The layout, words big-endian, behind an optional mark "P50A", "P60A" or
// "P61A" (offsets count from behind the mark):
//   0   word   where the sample data starts
//   2   byte   stored patterns, 1 to 127
//   3   byte   stored samples, 1 to 31; bit 7: delta samples; bit 6:
//              some samples 4-bit packed (6.1A; in 6.0A not taken here),
//              and a longword follows: their unpacked size
//   4   6 bytes a sample: length word (0xFFxx: the bytes of sample
//       0xFFFF - word, an earlier one), finetune (bit 7: 4-bit packed, one
//       byte for two, each nibble a step down a table from the byte
//       before), volume, loop start word (0xFFFF: no loop; a loop runs to
//       the sample's end)
//   then four words a pattern: where each channel's track starts, counted
//       from the start of the track data
//   then the order list, ended by 0xFF (5.0A: each entry twice the pattern
//       number), then the track data, then the sample data
//
// What cannot come back: the title, the sample names, the restart byte,
// unused samples and their numbers, the bytes behind a loop's end, rows
// behind a pattern break, effect 8, the second nibble of a volume slide
// that has both, and a pattern that no position plays whose tracks do not
// read.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "packers/packed_patterns.h"
#include "packers/song_packer.h"

namespace qvl::packed {
namespace {

enum class Version { v50a, v60a, v61a };

// How far a file reads: through its end in this format, cut short (what
// it holds so far is in the format), or not in the format at all.
enum class Reading { whole, cut, invalid };

constexpr std::size_t kMarkSize = 4;
constexpr std::size_t kFixedHeaderSize = 4;
constexpr std::size_t kSampleEntrySize = 6;
constexpr std::size_t kTrackPointerSize = 2;
constexpr unsigned kMostPatterns = 127;
constexpr std::uint8_t kOrderEnd = 0xFF;
constexpr std::uint8_t kDeltaFlag = 0x80;
constexpr std::uint8_t kPackedSamplesFlag = 0x40;
constexpr std::uint8_t kSampleCountMask = 0x3F;
constexpr std::uint16_t kNoLoop = 0xFFFF;
// A length word from 0xFFE1 up names an earlier sample (the replay routine
// takes any word with its top bit set so); below 0x8000 it counts words.
constexpr std::uint16_t kLongestSampleWords = 0x7FFF;
constexpr std::uint16_t kFirstSharedWord = 0xFFFF - 30;

constexpr std::string_view mark_of(Version version) {
  switch (version) {
    case Version::v50a:
      return "P50A";
    case Version::v60a:
      return "P60A";
    case Version::v61a:
      break;
  }
  return "P61A";
}

struct Cell {
  std::uint8_t note = 0;    // 0, or 1 to 36
  std::uint8_t sample = 0;  // 0 to 31
  std::uint8_t effect = 0;
  std::uint8_t parameter = 0;
};

// Effects as ProTracker has them: the packer keeps an arpeggio as effect
// 8, and a volume slide as one signed byte, up when negative.
Cell with_protracker_effect(Cell cell) {
  if (cell.effect == 0x8) {
    cell.effect = 0x0;
  } else if ((cell.effect == 0x5 || cell.effect == 0x6 || cell.effect == 0xA) &&
             cell.parameter > 0x7F) {
    cell.parameter = static_cast<std::uint8_t>((0x100 - cell.parameter) << 4);
  }
  return cell;
}

// One channel's track, read row by row as the replay routine reads it.
class TrackReader {
 public:
  // The track starting at start in file; every byte it reads, and every
  // byte a reference points back to, lies in the track data, from floor
  // to end.
  TrackReader(Bytes file, std::size_t floor, std::size_t start, std::size_t end, Version version,
              unsigned samples)
      : file_(file),
        floor_(floor),
        end_(end),
        position_(start),
        version_(version),
        samples_(samples) {}

  // The next row's cell; none when the track is cut or broken (reading
  // says which).
  std::optional<Cell> next_row(Reading& reading) {
    if (empty_rows_ > 0) {
      --empty_rows_;
      return Cell{};
    }
    if (repeats_ > 0) {
      --repeats_;
      return last_;
    }
    if (copying_ && items_left_ == 0) {
      copying_ = false;
      position_ = resume_at_;
    }
    return version_ == Version::v61a ? next_61a(reading) : next_60a(reading);
  }

 private:
  std::optional<std::uint8_t> byte(Reading& reading) {
    if (position_ >= end_) {
      reading = Reading::invalid;  // the track runs into the sample data
      return std::nullopt;
    }
    if (position_ >= file_.size()) {
      reading = Reading::cut;
      return std::nullopt;
    }
    return file_[position_++];
  }

  // A cell read: its note and sample in range, its effect as ProTracker's.
  std::optional<Cell> event(Cell cell, Reading& reading) {
    if (cell.note > kNoteCount || cell.sample > samples_) {
      reading = Reading::invalid;
      return std::nullopt;
    }
    last_ = with_protracker_effect(cell);
    if (copying_) {
      --items_left_;
    }
    return last_;
  }

  // Empty rows (below 0x80) or repeats of the cell (6.1A: count + 0x80;
  // 5.0A and 6.0A: 0x100 - count) behind a cell.
  void follow_with(std::uint8_t count) {
    if (count < 0x80) {
      empty_rows_ = count;
    } else {
      repeats_ = version_ == Version::v61a ? count - 0x80u : 0x100u - count;
    }
  }

  // Rows taken from earlier in the stream: count items from distance bytes
  // before the position behind the reference. No reference inside one.
  bool copy_from(std::size_t distance, unsigned count, Reading& reading) {
    if (copying_ || distance > position_ - floor_) {
      reading = Reading::invalid;
      return false;
    }
    copying_ = true;
    items_left_ = count;
    resume_at_ = position_;
    position_ -= distance;
    return true;
  }

  std::optional<Cell> next_61a(Reading& reading) {
    const auto first = byte(reading);
    if (!first) {
      return std::nullopt;
    }
    const std::uint8_t b = *first;
    if (b == 0x7F) {
      return counted_empty();
    }
    if (b == 0xFF) {
      const auto count = byte(reading);
      if (!count) {
        return std::nullopt;
      }
      if (*count < 0x40) {
        empty_rows_ = *count;
        return counted_empty();
      }
      std::size_t distance = 0;
      if ((*count & 0xC0) == 0x40) {
        const auto low = byte(reading);
        if (!low) {
          return std::nullopt;
        }
        distance = *low;
      } else if ((*count & 0xC0) == 0xC0) {
        const auto high = byte(reading);
        const auto low = high ? byte(reading) : std::nullopt;
        if (!low) {
          return std::nullopt;
        }
        distance = (static_cast<std::size_t>(*high) << 8) | *low;
      } else {
        reading = Reading::invalid;
        return std::nullopt;
      }
      if (!copy_from(distance, (*count & 0x3Fu) + 1, reading)) {
        return std::nullopt;
      }
      return next_61a(reading);
    }
    Cell cell;
    if ((b & 0x70) == 0x70) {  // a note and a sample, no effect
      const auto second = byte(reading);
      if (!second) {
        return std::nullopt;
      }
      cell.note = static_cast<std::uint8_t>(((b & 0x0F) << 3) | (*second >> 5));
      cell.sample = *second & 0x1F;
    } else if ((b & 0x70) == 0x60) {  // an effect alone
      const auto parameter = byte(reading);
      if (!parameter) {
        return std::nullopt;
      }
      cell.effect = b & 0x0F;
      cell.parameter = *parameter;
    } else {  // note, sample, effect and parameter
      const auto second = byte(reading);
      const auto third = second ? byte(reading) : std::nullopt;
      if (!third) {
        return std::nullopt;
      }
      cell.note = (b & 0x7F) >> 1;
      cell.sample = static_cast<std::uint8_t>(((b & 0x01) << 4) | (*second >> 4));
      cell.effect = *second & 0x0F;
      cell.parameter = *third;
    }
    std::optional<std::uint8_t> count;
    if ((b & 0x80) != 0) {
      count = byte(reading);
      if (!count) {
        return std::nullopt;
      }
    }
    const std::optional<Cell> read = event(cell, reading);
    if (read && count) {
      follow_with(*count);
    }
    return read;
  }

  std::optional<Cell> next_60a(Reading& reading) {
    std::array<std::uint8_t, 3> bytes{};
    for (std::uint8_t& b : bytes) {
      const auto read = byte(reading);
      if (!read) {
        return std::nullopt;
      }
      b = *read;
    }
    if (bytes[0] == 0x80) {  // a reference: count - 1, distance word
      const auto low = byte(reading);
      if (!low) {
        return std::nullopt;
      }
      const std::size_t distance = (static_cast<std::size_t>(bytes[2]) << 8) | *low;
      if (!copy_from(distance, bytes[1] + 1u, reading)) {
        return std::nullopt;
      }
      return next_60a(reading);
    }
    std::optional<std::uint8_t> count;
    std::uint8_t first = bytes[0];
    if ((first & 0x80) != 0) {
      count = byte(reading);
      if (!count) {
        return std::nullopt;
      }
      first = static_cast<std::uint8_t>(0xFF - first);
    }
    const Cell cell{static_cast<std::uint8_t>(first >> 1),
                    static_cast<std::uint8_t>(((first & 0x01) << 4) | (bytes[1] >> 4)),
                    static_cast<std::uint8_t>(bytes[1] & 0x0F), bytes[2]};
    const std::optional<Cell> read = event(cell, reading);
    if (read && count) {
      follow_with(*count);
    }
    return read;
  }

  // An item that stands for empty rows.
  Cell counted_empty() {
    last_ = Cell{};
    if (copying_) {
      --items_left_;
    }
    return last_;
  }

  Bytes file_;
  std::size_t floor_;
  std::size_t end_;
  std::size_t position_;
  Version version_;
  unsigned samples_;
  unsigned empty_rows_ = 0;
  unsigned repeats_ = 0;
  Cell last_;
  bool copying_ = false;
  unsigned items_left_ = 0;
  std::size_t resume_at_ = 0;
};

struct StoredSample {
  SampleHeader header;
  std::size_t data_offset = 0;  // from the start of the sample data
  bool four_bit = false;        // a 4-bit packed sample: one byte for two
};

// A 4-bit packed sample's nibbles: each subtracts its step from the byte
// before (from 0 at the sample's start), high nibble first.
constexpr std::array<std::uint8_t, 16> kFourBitSteps = {
    0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};
constexpr std::uint8_t kFourBitFlag = 0x80;  // in a sample's finetune byte
constexpr std::size_t kBufferSizeSize = 4;   // the unpacked bytes' total, behind the header

// Everything the header and the tracks hold, the sample bytes aside.
struct ThePlayerSong {
  std::size_t base = 0;          // where the header starts: behind the mark, if any
  std::size_t sample_data = 0;   // where the sample data starts, in the file
  std::size_t sample_bytes = 0;  // how many bytes it holds
  unsigned sample_count = 0;
  bool delta = false;
  bool packed_samples = false;  // 6.1A: some samples are 4-bit packed
  std::array<StoredSample, kSampleCount> samples{};
  std::uint8_t song_length = 0;
  std::array<std::uint8_t, kOrderCount> orders{};
  std::vector<std::uint8_t> patterns;  // patterns 0 to the highest played, plain layout
};

Reading read_samples(Bytes file, std::size_t at, ThePlayerSong& song) {
  std::size_t next_data = 0;
  for (unsigned i = 0; i < song.sample_count; ++i, at += kSampleEntrySize) {
    const std::uint8_t* entry = file.data() + at;
    const std::uint16_t words = decode_be16(entry);
    std::uint8_t finetune = entry[2];
    const std::uint8_t volume = entry[3];
    const std::uint16_t loop_start = decode_be16(entry + 4);
    StoredSample& sample = song.samples[i];
    if (words >= kFirstSharedWord) {
      const unsigned shared = 0xFFFFu - words;
      if (shared >= i) {
        return Reading::invalid;
      }
      sample = song.samples[shared];
      finetune &= static_cast<std::uint8_t>(~kFourBitFlag);
    } else if (words == 0 || words > kLongestSampleWords) {
      return Reading::invalid;
    } else {
      sample.four_bit = song.packed_samples && (finetune & kFourBitFlag) != 0;
      finetune &= static_cast<std::uint8_t>(~kFourBitFlag);
      sample.header.length = 2u * words;
      sample.data_offset = next_data;
      next_data += sample.four_bit ? words : sample.header.length;
    }
    if (finetune > kHighestFinetune || volume > kHighestVolume) {
      return Reading::invalid;
    }
    sample.header.finetune = finetune;
    sample.header.volume = volume;
    if (loop_start == kNoLoop) {
      sample.header.loop_start = 0;
      sample.header.loop_length = 2;
    } else if (2u * loop_start < sample.header.length) {
      sample.header.loop_start = 2u * loop_start;
      sample.header.loop_length = sample.header.length - sample.header.loop_start;
    } else {
      return Reading::invalid;
    }
  }
  song.sample_bytes = next_data;
  return Reading::whole;
}

// Reads pattern p, row by row in all four channels, as the replay routine
// does: a pattern ends behind the row of its first break or jump.
Reading read_pattern(Bytes file, std::size_t pointers, std::size_t track_data, Version version,
                     unsigned p, ThePlayerSong& song) {
  std::array<std::optional<TrackReader>, kChannelCount> tracks;
  for (unsigned channel = 0; channel < kChannelCount; ++channel) {
    const std::size_t start =
        track_data +
        decode_be16(file.data() + pointers + (p * kChannelCount + channel) * kTrackPointerSize);
    if (start >= song.sample_data) {
      return Reading::invalid;
    }
    tracks[channel].emplace(file, track_data, start, song.sample_data, version,
                            song.sample_count);
  }
  bool ended = false;
  for (unsigned row = 0; row < kRowCount && !ended; ++row) {
    for (unsigned channel = 0; channel < kChannelCount; ++channel) {
      Reading reading = Reading::whole;
      const std::optional<Cell> cell = tracks[channel]->next_row(reading);
      if (!cell) {
        return reading;
      }
      put_cell(song.patterns, cell_offset(p, row, channel),
               encode_cell(stored_note_period(cell->note), cell->sample, cell->effect,
                           cell->parameter));
      ended = ended || ends_pattern(cell->effect);
    }
  }
  return Reading::whole;
}

// Reads patterns 0 to the highest the order list names. A pattern that no
// position plays, which the replay routine never reads, comes back empty
// where its tracks do not read (real songs hold junk there).
Reading read_patterns(Bytes file, std::size_t pointers, std::size_t track_data, Version version,
                      ThePlayerSong& song) {
  std::uint8_t highest = 0;
  std::array<bool, kOrderCount> played{};
  for (std::size_t i = 0; i < song.song_length; ++i) {
    highest = std::max(highest, song.orders[i]);
    played[song.orders[i]] = true;
  }
  song.patterns.assign((highest + 1u) * kPatternSize, 0);
  for (unsigned p = 0; p <= highest; ++p) {
    const Reading reading = read_pattern(file, pointers, track_data, version, p, song);
    if (reading != Reading::whole) {
      if (played[p]) {
        return reading;
      }
      std::fill_n(song.patterns.begin() + static_cast<std::ptrdiff_t>(p * kPatternSize),
                  kPatternSize, std::uint8_t{0});
    }
  }
  return Reading::whole;
}

// The header, the order list and the tracks, checked against each other
// and against the file's size; file is the file's start, as much as is at
// hand (the sample data need not be).
Reading read_song(Bytes file, std::uint64_t file_size, Version version, ThePlayerSong& song) {
  song.base = has_mark(file, 0, mark_of(version)) ? kMarkSize : 0;
  if (file.size() < song.base + kFixedHeaderSize) {
    return Reading::invalid;
  }
  const std::uint8_t* header = file.data() + song.base;
  const unsigned pattern_count = header[2];
  const std::uint8_t sample_byte = header[3];
  song.sample_count = sample_byte & kSampleCountMask;
  song.delta = (sample_byte & kDeltaFlag) != 0;
  if (pattern_count == 0 || pattern_count > kMostPatterns || song.sample_count == 0 ||
      song.sample_count > kSampleCount ||
      (version == Version::v60a && (sample_byte & kPackedSamplesFlag) != 0)) {
    return Reading::invalid;
  }
  // 6.1A's 4-bit packed samples: the size of their unpacked bytes follows.
  song.packed_samples = version == Version::v61a && (sample_byte & kPackedSamplesFlag) != 0;
  const std::size_t entries =
      song.base + kFixedHeaderSize + (song.packed_samples ? kBufferSizeSize : 0);
  const std::size_t pointers = entries + song.sample_count * kSampleEntrySize;
  const std::size_t order_list = pointers + pattern_count * kChannelCount * kTrackPointerSize;
  song.sample_data = song.base + decode_be16(header);
  if (song.sample_data <= order_list || file.size() < order_list) {
    return Reading::invalid;
  }
  if (read_samples(file, entries, song) == Reading::invalid) {
    return Reading::invalid;
  }

  std::size_t at = order_list;
  for (;; ++at) {
    if (at >= song.sample_data || at >= file.size()) {
      return Reading::invalid;
    }
    if (file[at] == kOrderEnd) {
      break;
    }
    if (at - order_list == kOrderCount) {
      return Reading::invalid;
    }
    unsigned pattern = file[at];
    if (version == Version::v50a) {
      if (pattern % 2 != 0) {
        return Reading::invalid;
      }
      pattern /= 2;
    }
    if (pattern >= pattern_count) {
      return Reading::invalid;
    }
    song.orders[at - order_list] = static_cast<std::uint8_t>(pattern);
  }
  song.song_length = static_cast<std::uint8_t>(at - order_list);
  if (song.song_length == 0) {
    return Reading::invalid;
  }
  if (song.sample_data + song.sample_bytes > file_size) {
    // Cut inside the tracks or the samples: still told by its tracks as far
    // as the file holds them.
    const Reading tracks = read_patterns(file, pointers, at + 1, version, song);
    return tracks == Reading::invalid ? Reading::invalid : Reading::cut;
  }
  return read_patterns(file, pointers, at + 1, version, song);
}

// A file with the version's mark is in its layout, whatever else it holds:
// if it does not read, it is damaged.
bool is_the_player(Version version, Bytes front, std::uint64_t file_size) {
  ThePlayerSong song;
  return read_song(front, file_size, version, song) != Reading::invalid || song.base != 0;
}

bool rebuild_the_player(Version version, Bytes file, std::vector<std::uint8_t>& module) {
  ThePlayerSong song;
  if (read_song(file, file.size(), version, song) != Reading::whole) {
    return false;
  }
  RebuiltModule rebuilt;
  rebuilt.header.song_length = song.song_length;
  rebuilt.header.restart = 0x7F;
  rebuilt.header.orders = song.orders;
  rebuilt.patterns = std::move(song.patterns);
  const Bytes data = file.subspan(song.sample_data, song.sample_bytes);
  rebuilt.sample_data.reserve(song.sample_bytes);
  for (unsigned i = 0; i < song.sample_count; ++i) {
    const StoredSample& sample = song.samples[i];
    rebuilt.header.samples[i] = sample.header;
    if (sample.four_bit) {
      std::uint8_t value = 0;
      for (const std::uint8_t pair : data.subspan(sample.data_offset, sample.header.length / 2)) {
        value = static_cast<std::uint8_t>(value - kFourBitSteps[pair >> 4]);
        rebuilt.sample_data.push_back(value);
        value = static_cast<std::uint8_t>(value - kFourBitSteps[pair & 0x0F]);
        rebuilt.sample_data.push_back(value);
      }
      continue;
    }
    const Bytes bytes = data.subspan(sample.data_offset, sample.header.length);
    rebuilt.sample_data.insert(rebuilt.sample_data.end(), bytes.begin(), bytes.end());
    if (song.delta) {
      // A delta sample stores its first byte, then each byte's difference
      // from the one before, subtracted.
      const std::span<std::uint8_t> stored =
          std::span(rebuilt.sample_data).last(sample.header.length);
      for (std::size_t k = 1; k < stored.size(); ++k) {
        stored[k] = static_cast<std::uint8_t>(stored[k - 1] - stored[k]);
      }
    }
  }
  clear_samples_from(rebuilt.header, song.sample_count);
  return assemble_module(rebuilt, module);
}

}  // namespace

extern const SongPacker kThePlayer50a{
    .name = "The Player 5.0A",
    .prefixes = {"P50A"},
    .mark = PackerMark::none,
    .matches = is_version<is_the_player, Version::v50a>,
    .rebuild = rebuild_version<rebuild_the_player, Version::v50a>,
};

extern const SongPacker kThePlayer60a{
    .name = "The Player 6.0A",
    .prefixes = {"P60", "P60A"},
    .mark = PackerMark::none,
    .matches = is_version<is_the_player, Version::v60a>,
    .rebuild = rebuild_version<rebuild_the_player, Version::v60a>,
};

extern const SongPacker kThePlayer61a{
    .name = "The Player 6.1A",
    .prefixes = {"P61", "P61A"},
    .mark = PackerMark::none,
    .matches = is_version<is_the_player, Version::v61a>,
    .rebuild = rebuild_version<rebuild_the_player, Version::v61a>,
};

}  // namespace qvl::packed
