// Tracker Packer's three layouts of a ProTracker song. All keep the title
// and drop the sample names and the restart byte.
//
// Version 1 ("MEXX"): all 31 samples in 8 bytes each, per order position
// the 32-bit address of its pattern (patterns are stored once, in the
// order the song first plays them), and patterns of 256 cells, each
// 1 byte (empty), 2 (an effect alone) or 3:
//
//   0     "MEXX", the file's size (32 bits), the title
//   28    offset of the sample data, 32 bits
//   32    31 samples: finetune, volume, length, loop start, loop length
//   280   song length less one, 16 bits; 128 pattern addresses
//   794   the patterns, then the samples
//
// Versions 2 ("MEXX_TP2") and 3 ("CPLX_TP3"): the title at 8, the samples'
// records' size at 28 (8 a sample) and the records from 30, up to the
// last one named, the song length and the order list as pattern numbers
// × 8, per pattern the offsets of its four tracks, the track data's size,
// and tracks in which one byte skips a run of empty rows. Both store
// volume slides (and the slides of effects 5 and 6) as a signed byte and
// arpeggios as effect 8; they differ in how a cell's first byte holds the
// note and the sample's highest bit (version 2: the note number × 2 and
// the bit; version 3: the note, or 0x7F less it for samples from 16 on),
// and in where an effect alone keeps its effect (bits 2-5, 1-4).
#include <algorithm>
#include <array>
#include <cstring>

#include "packers/packed_patterns.h"
#include "packers/song_packer.h"

namespace qvl::packed {
namespace {

enum class Version { one, two, three };

constexpr std::size_t kVersion1SampleData = 28;
constexpr std::size_t kVersion1Samples = 32;
constexpr std::size_t kVersion1SongLength = 280;
constexpr std::size_t kVersion1Addresses = 282;
constexpr std::size_t kVersion1Patterns = 794;
constexpr std::size_t kSampleCountField = 28;  // versions 2 and 3: samples × 8
constexpr std::size_t kSamples = 30;           // versions 2 and 3
constexpr std::size_t kTitleAt = 8;
constexpr std::uint8_t kPatternNumberUnit = 8;

// First bytes of a stored cell: an empty cell (version 1), an effect alone
// (the effect in bits 2-5, or bits 1-4 in version 3), or (versions 2 and 3)
// a run of 0x100 - byte empty rows.
constexpr std::uint8_t kEmptyCell = 0xC0;
constexpr std::uint8_t kEffectOnly = 0x80;
constexpr std::uint8_t kSkipRows = 0xC0;

constexpr std::uint8_t kArpeggio = 0x00;
constexpr std::uint8_t kStoredArpeggio = 0x08;
constexpr std::uint8_t kVolumeSlide = 0x0A;
constexpr std::uint8_t kPortamentoSlide = 0x05;
constexpr std::uint8_t kVibratoSlide = 0x06;

constexpr std::string_view tag_of(Version version) {
  switch (version) {
    case Version::one:
      return "MEXX";
    case Version::two:
      return "MEXX_TP2";
    case Version::three:
      break;
  }
  return "CPLX_TP3";
}

constexpr unsigned effect_only_shift(Version version) { return version == Version::three ? 1 : 2; }

constexpr std::uint8_t stored_note(Version version, std::uint8_t first) {
  if (version == Version::three) {
    return (first & 0x40) != 0 ? static_cast<std::uint8_t>(0x7F - first) : first;
  }
  return first >> 1;
}

constexpr bool stored_high_sample(Version version, std::uint8_t first) {
  return version == Version::three ? (first & 0x40) != 0 : (first & 0x01) != 0;
}

// Versions 2 and 3 re-encode arpeggios and the volume slides.
CellBytes decoded_cell(std::uint16_t period, std::uint8_t sample, std::uint8_t effect,
                       std::uint8_t parameter) {
  switch (effect) {
    case kStoredArpeggio:
      return encode_cell(period, sample, kArpeggio, parameter);
    case kVolumeSlide:
    case kPortamentoSlide:
    case kVibratoSlide:
      return encode_cell(period, sample, effect, decode_signed_slide(parameter));
    default:
      return encode_cell(period, sample, effect, parameter);
  }
}

// The tags decide; whatever else is wrong makes the file a damaged one.
bool is_tracker_packer(Version version, Bytes front, std::uint64_t /*file_size*/) {
  return has_mark(front, 0, tag_of(version));
}

void read_title(Bytes front, SourceHeader& header) {
  std::memcpy(header.title.data(), front.data() + kTitleAt, kTitleSize);
}

// A sample from 8 stored bytes: finetune, volume, length, loop start, loop
// length.
bool read_sample(Bytes front, std::size_t at, SampleHeader& sample) {
  sample = word_sample(be16(front, at + 2), front[at], front[at + 1], be16(front, at + 4),
                       be16(front, at + 6));
  return is_plausible_sample(sample, LoopRule::none) && fits_64_kib(sample);
}

// One cell of a version 1 pattern at at, into cell; at moves past it.
bool read_version1_cell(Bytes pattern_data, std::size_t& at, CellBytes& cell) {
  if (!has_bytes(pattern_data, at, 1)) {
    return false;
  }
  const std::uint8_t first = pattern_data[at];
  if (first == kEmptyCell) {
    cell = {};
    ++at;
    return true;
  }
  if ((first & 0xC0) == kEffectOnly) {
    if (!has_bytes(pattern_data, at, 2)) {
      return false;
    }
    cell =
        encode_cell(0, 0, (first >> effect_only_shift(Version::one)) & 0x0F, pattern_data[at + 1]);
    at += 2;
    return true;
  }
  std::uint16_t period = 0;
  if ((first & 0x80) != 0 || !has_bytes(pattern_data, at, 3) ||
      !note_to_period(first >> 1, period)) {
    return false;
  }
  const std::uint8_t second = pattern_data[at + 1];
  cell = encode_cell(period, static_cast<std::uint8_t>(((first & 0x01) << 4) | (second >> 4)),
                     second & 0x0F, pattern_data[at + 2]);
  at += 3;
  return true;
}

// Version 1's positions name their patterns by addresses, of which the
// lowest is the first pattern's.
struct AddressedSong : PackedSong {
  std::uint32_t lowest_address = 0;
};

bool read_version1(Bytes front, std::uint64_t /*file_size*/, AddressedSong& song) {
  if (!has_bytes(front, 0, kVersion1Patterns) || !is_tracker_packer(Version::one, front, 0)) {
    return false;
  }
  read_title(front, song.header);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    SampleHeader& sample = song.header.samples[i];
    if (!read_sample(front, kVersion1Samples + i * kPackedSampleSize, sample)) {
      return false;
    }
    if (sample.length == 0) {
      sample.loop_length = 2;
    }
  }
  const std::size_t positions = be16(front, kVersion1SongLength) + 1U;
  song.samples_at = be32(front, kVersion1SampleData);
  if (positions > kOrderCount || song.samples_at < kVersion1Patterns) {
    return false;
  }
  song.header.song_length = static_cast<std::uint8_t>(positions);
  song.header.restart = kOrderCount - 1;
  song.patterns_at = kVersion1Patterns;
  song.lowest_address = be32(front, kVersion1Addresses);
  for (std::size_t i = 0; i < positions; ++i) {
    song.lowest_address = std::min(song.lowest_address, be32(front, kVersion1Addresses + 4 * i));
  }
  for (std::size_t i = 0; i < positions; ++i) {
    const std::uint64_t at = kVersion1Patterns +
                             std::uint64_t{be32(front, kVersion1Addresses + 4 * i)} -
                             song.lowest_address;
    if (at >= song.samples_at) {
      return false;
    }
  }
  return true;
}

// Patterns are numbered in the order the song first plays them.
bool read_version1_patterns(Bytes file, AddressedSong& song, RebuiltModule& rebuilt) {
  std::vector<std::uint32_t> addresses;
  const Bytes pattern_data = file.first(std::min<std::size_t>(file.size(), song.samples_at));
  for (std::size_t i = 0; i < song.header.song_length; ++i) {
    const std::uint32_t address = be32(file, kVersion1Addresses + 4 * i);
    const auto known = std::find(addresses.begin(), addresses.end(), address);
    rebuilt.header.orders[i] = static_cast<std::uint8_t>(known - addresses.begin());
    if (known != addresses.end()) {
      continue;
    }
    addresses.push_back(address);
    std::size_t at = kVersion1Patterns + (address - song.lowest_address);
    const std::size_t pattern = addresses.size() - 1;
    rebuilt.patterns.resize(addresses.size() * kPatternSize);
    for (std::size_t cell = 0; cell < kCellsPerPattern; ++cell) {
      CellBytes bytes;
      if (!read_version1_cell(pattern_data, at, bytes)) {
        return false;
      }
      put_cell(pattern_of(rebuilt.patterns, pattern), cell * kCellSize, bytes);
    }
  }
  return true;
}

// Versions 2 and 3.
struct TrackerPackerSong : TableSong {
  Version version = Version::two;
};

bool read_tracked(Bytes front, std::uint64_t /*file_size*/, TrackerPackerSong& song) {
  if (!has_bytes(front, 0, kSamples) || !is_tracker_packer(song.version, front, 0)) {
    return false;
  }
  const std::uint16_t sample_bytes = be16(front, kSampleCountField);
  const std::size_t samples = sample_bytes / kPackedSampleSize;
  if (sample_bytes == 0 || sample_bytes % kPackedSampleSize != 0 || samples > kSampleCount) {
    return false;
  }
  const std::size_t song_length_at = kSamples + sample_bytes;
  if (!has_bytes(front, song_length_at, 2)) {
    return false;
  }
  clear_samples_from(song.header, 0);
  read_title(front, song.header);
  for (std::size_t i = 0; i < samples; ++i) {
    if (!read_sample(front, kSamples + i * kPackedSampleSize, song.header.samples[i])) {
      return false;
    }
  }
  const std::uint16_t positions = be16(front, song_length_at);
  const std::size_t orders_at = song_length_at + 2;
  if (positions == 0 || positions >= kOrderCount || !has_bytes(front, orders_at, 2U * positions)) {
    return false;
  }
  song.header.song_length = static_cast<std::uint8_t>(positions);
  song.header.restart = kOrderCount - 1;
  for (std::size_t i = 0; i < positions; ++i) {
    const std::uint16_t stored = be16(front, orders_at + 2 * i);
    if (stored % kPatternNumberUnit != 0 || stored / kPatternNumberUnit >= kOrderCount) {
      return false;
    }
    song.header.orders[i] = static_cast<std::uint8_t>(stored / kPatternNumberUnit);
  }
  song.pattern_count = *std::max_element(song.header.orders.begin(), song.header.orders.end()) + 1U;
  song.track_table = orders_at + 2U * positions;
  const std::size_t size_at = song.track_table + song.pattern_count * kChannelCount * 2;
  if (!has_bytes(front, size_at, 2)) {
    return false;
  }
  song.track_data_size = be16(front, size_at);
  song.patterns_at = size_at + 2;  // the track data
  song.samples_at = song.patterns_at + song.track_data_size;
  for (std::size_t i = 0; i < song.pattern_count * kChannelCount; ++i) {
    if (be16(front, song.track_table + 2 * i) >= song.track_data_size) {
      return false;
    }
  }
  return has_bytes(front, song.patterns_at, song.track_data_size);
}

// One step of a track at at, which moves past it: a run of empty rows,
// an effect alone or a cell; none (0 rows) where it runs past the track
// data or holds a note off the table.
std::size_t read_step(Version version, Bytes track_data, std::size_t& at, CellBytes& cell) {
  if (!has_bytes(track_data, at, 1)) {
    return 0;
  }
  const std::uint8_t first = track_data[at];
  if (first >= kSkipRows) {
    ++at;
    return 0x100U - first;
  }
  if ((first & 0xC0) == kEffectOnly) {
    if (!has_bytes(track_data, at, 2)) {
      return 0;
    }
    cell = decoded_cell(0, 0, (first >> effect_only_shift(version)) & 0x0F, track_data[at + 1]);
    at += 2;
    return 1;
  }
  std::uint16_t period = 0;
  if (!has_bytes(track_data, at, 2) || !note_to_period(stored_note(version, first), period)) {
    return 0;
  }
  const std::uint8_t second = track_data[at + 1];
  const auto sample =
      static_cast<std::uint8_t>((stored_high_sample(version, first) ? 0x10 : 0) | (second >> 4));
  cell = encode_cell(period, sample, 0, 0);
  at += 2;
  if ((second & 0x0F) != 0) {
    if (!has_bytes(track_data, at, 1)) {
      return 0;
    }
    cell = decoded_cell(period, sample, second & 0x0F, track_data[at]);
    ++at;
  }
  return 1;
}

bool read_tracks(Bytes file, TrackerPackerSong& song, RebuiltModule& rebuilt) {
  return rebuild_table_song(
      file, song, ChannelOrder::first_to_fourth,
      [&](Bytes tracks, std::size_t offset, std::size_t pattern, std::size_t channel) {
        return read_track_of_runs(offset, pattern_of(rebuilt.patterns, pattern), channel,
                                  [&](std::size_t& at, CellBytes& cell) {
                                    return read_step(song.version, tracks, at, cell);
                                  });
      },
      rebuilt);
}

template <Version version>
constexpr auto kRebuildTracked =
    rebuild_song<TrackerPackerSong, read_version<TrackerPackerSong, version, read_tracked>,
                 read_tracks>;

}  // namespace

extern const SongPacker kTrackerPacker1{
    .name = "Tracker Packer 1",
    .prefixes = {"TP1"},
    .mark = PackerMark::own,
    .matches = is_version<is_tracker_packer, Version::one>,
    .rebuild = rebuild_song<AddressedSong, read_version1, read_version1_patterns>,
};

extern const SongPacker kTrackerPacker2{
    .name = "Tracker Packer 2",
    .prefixes = {"TP2"},
    .mark = PackerMark::own,
    .matches = is_version<is_tracker_packer, Version::two>,
    .rebuild = kRebuildTracked<Version::two>,
};

extern const SongPacker kTrackerPacker3{
    .name = "Tracker Packer 3",
    .prefixes = {"TP3"},
    .mark = PackerMark::own,
    .matches = is_version<is_tracker_packer, Version::three>,
    .rebuild = kRebuildTracked<Version::three>,
};

}  // namespace qvl::packed
