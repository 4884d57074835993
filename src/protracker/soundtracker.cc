#include "protracker/soundtracker.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "protracker/periods.h"

namespace qvl {
namespace {

// A loop start word counts bytes in a 15-sample module.
constexpr unsigned kByteLoopStarts = 1;

// The most cells a module may have that no Soundtracker writes: a few damaged
// cells are common in old files, a few dozen mean another kind of file.
constexpr std::size_t kMostForeignCells = 24;

// Old modules are often cut short by a few bytes to a few percent; this is
// how much of the size the header implies may be missing.
constexpr std::uint64_t kCutTolerance = 32;  // one part in 32

// The players' limits for a Soundtracker sample and for its tempo byte.
constexpr std::uint32_t kLongestSample = 2 * 32768;
constexpr std::uint8_t kHighestTempo = 220;

// The channel counts of 31-sample modules whose exact size a 15-sample
// reading must not match.
constexpr std::array<std::size_t, 3> kOtherLayoutChannels = {4, 6, 8};

// Printable ASCII up to the first zero byte.
bool is_printable_text(const char* text, std::size_t size) {
  for (std::size_t i = 0; i < size && text[i] != '\0'; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte > 0x7E) {
      return false;
    }
  }
  return true;
}

bool sample_fits(const SampleHeader& sample) {
  if (sample.finetune != 0 || sample.volume > kHighestVolume || sample.length > kLongestSample) {
    return false;
  }
  return !has_loop(sample) || sample.loop_start + sample.loop_length <= sample.length;
}

// True when the file is exactly as long as a 31-sample module with 4, 6 or
// 8 channels and the same header bytes would be.
bool has_31_sample_size(const SourceHeader& as_31, std::uint64_t file_size) {
  const std::uint64_t samples = total_sample_length(as_31);
  const std::array<std::uint8_t, 2> highest = {
      find_highest_pattern(as_31.orders, as_31.song_length),
      find_highest_stored_pattern(as_31.orders)};
  for (const std::size_t channels : kOtherLayoutChannels) {
    for (const std::uint8_t pattern : highest) {
      const SourceLayout layout{.channels = channels, .pattern_offset = kSourceHeaderSize};
      if (module_size(layout, pattern, samples) == file_size) {
        return true;
      }
    }
  }
  return false;
}

// Sample names of the form "st-01:name" name the sample disk they came from,
// as the oldest trackers wrote them.
bool names_disks(const SourceHeader& header) {
  for (std::size_t i = 0; i < kSoundtrackerSampleCount; ++i) {
    const auto& name = header.samples[i].name;
    if (name[0] == '\0') {
      continue;
    }
    const bool disk_prefix =
        (std::memcmp(name.data(), "st-", 3) == 0 || std::memcmp(name.data(), "ST-", 3) == 0);
    if (!disk_prefix || name[5] != ':') {
      return false;
    }
  }
  return true;
}

// The trackers in the order they appeared; evidence only ever moves a module
// to a later one, except for the arpeggios that only the first wrote.
enum class Era {
  ultimate,             // fixed tempo
  ultimate_with_tempo,  // the tempo byte in use
  second,               // C, D and E effects
  third,                // F sets the speed
  ninth,                // the tempo byte again; E00 and E01 set the filter
  master,               // samples longer than 9999 bytes
  two,                  // B jumps, D breaks the pattern
};

Era later(Era a, Era b) { return std::max(a, b); }

// What a cell's effect says about the era, given the era so far.
Era effect_evidence(Era era, bool disk_names, std::uint8_t effect, std::uint8_t parameter) {
  switch (effect) {
    case 0x1:
    case 0x2:
      if (parameter > 0x1F && era == Era::ultimate_with_tempo) {
        return disk_names ? Era::ultimate_with_tempo : Era::ultimate;
      }
      if (effect == 0x1 && (parameter == 1 || parameter == 2)) {
        return later(era, Era::second);  // too small for an arpeggio
      }
      if (effect == 0x1 && (parameter == 0x37 || parameter == 0x47) && era <= Era::second) {
        // The arpeggio chords of the first tracker's own songs.
        return disk_names ? Era::ultimate_with_tempo : Era::ultimate;
      }
      return era;
    case 0xB:
      return Era::two;
    case 0xC:
    case 0xD:
    case 0xE:
      return later(era, Era::second);
    case 0xF:
      return later(era, Era::third);
    default:
      return era;
  }
}

}  // namespace

void decode_soundtracker_header(std::span<const std::uint8_t, kSoundtrackerHeaderSize> bytes,
                                SourceHeader& header) {
  header = SourceHeader{};
  std::memcpy(header.title.data(), bytes.data(), kTitleSize);
  for (std::size_t i = 0; i < kSoundtrackerSampleCount; ++i) {
    header.samples[i] = decode_sample_header(
        bytes.data() + kSampleHeadersOffset + i * kSampleHeaderSize, kByteLoopStarts);
  }
  header.song_length = bytes[kSoundtrackerSongLengthOffset];
  header.restart = bytes[kSoundtrackerTempoOffset];
  std::copy_n(bytes.begin() + kSoundtrackerOrderTableOffset, kOrderCount, header.orders.begin());
  header.layout.pattern_offset = kSoundtrackerHeaderSize;
}

void encode_soundtracker_header(const SourceHeader& header,
                                std::span<std::uint8_t, kSoundtrackerHeaderSize> out) {
  std::memcpy(out.data(), header.title.data(), kTitleSize);
  for (std::size_t i = 0; i < kSoundtrackerSampleCount; ++i) {
    encode_sample_header(header.samples[i],
                         out.data() + kSampleHeadersOffset + i * kSampleHeaderSize,
                         kByteLoopStarts);
  }
  out[kSoundtrackerSongLengthOffset] = header.song_length;
  out[kSoundtrackerTempoOffset] = header.restart;
  std::copy(header.orders.begin(), header.orders.end(),
            out.begin() + kSoundtrackerOrderTableOffset);
}

bool soundtracker_header_fits(const SourceHeader& header, std::uint64_t file_size,
                              const SourceHeader& as_31) {
  if (file_size < kSoundtrackerHeaderSize + kPatternSize ||
      !is_printable_text(header.title.data(), kTitleSize)) {
    return false;
  }
  bool some_bytes = false;
  bool some_volume = false;
  for (std::size_t i = 0; i < kSoundtrackerSampleCount; ++i) {
    const SampleHeader& sample = header.samples[i];
    if (!is_printable_text(sample.name.data(), kSampleNameSize) || !sample_fits(sample)) {
      return false;
    }
    some_bytes = some_bytes || sample.length != 0;
    some_volume = some_volume || sample.volume != 0;
  }
  if (!some_bytes || !some_volume || header.song_length == 0 || header.song_length > kOrderCount ||
      header.restart > kHighestTempo ||
      find_highest_stored_pattern(header.orders) > kSoundtrackerHighestPattern) {
    return false;
  }
  const std::uint64_t expected =
      module_size(header.layout, header.highest_pattern, total_sample_length(header));
  if (file_size > expected || file_size < expected - expected / kCutTolerance) {
    return false;
  }
  return !has_31_sample_size(as_31, file_size);
}

std::size_t count_foreign_cells(std::span<const std::uint8_t> patterns) {
  std::size_t foreign = 0;
  for (std::size_t at = 0; at + kCellSize <= patterns.size(); at += kCellSize) {
    const std::uint8_t* cell = patterns.data() + at;
    const auto period = static_cast<std::uint16_t>(((cell[0] & 0x0F) << 8) | cell[1]);
    const bool high_sample = (cell[0] & 0xF0) != 0;
    const bool off_table = (kNoteOfPeriod[period] & kOffTableFlag) != 0;
    foreign += (high_sample || off_table) ? 1 : 0;
  }
  return foreign;
}

SoundtrackerDialect choose_dialect(const SourceHeader& header,
                                   std::span<const std::uint8_t> patterns) {
  // The longest sample and the latest loop start the first trackers allowed.
  constexpr std::uint32_t kFirstLongestSample = 2 * 4999;
  constexpr std::uint32_t kFirstLatestLoopStart = 9999;
  // A pattern break followed by this many empty cells was one.
  constexpr unsigned kEmptyCellsBehindBreak = 32;

  const bool disk_names = names_disks(header);
  Era era = Era::ultimate;
  for (std::size_t i = 0; i < kSoundtrackerSampleCount; ++i) {
    const SampleHeader& sample = header.samples[i];
    if (sample.length > kFirstLongestSample || sample.loop_start > kFirstLatestLoopStart) {
      era = Era::master;
    }
  }
  if (header.restart != 0 && header.restart != kSoundtrackerDefaultTempo) {
    era = era > Era::ultimate_with_tempo
              ? later(era, disk_names ? Era::ninth : Era::master)
              : later(era, disk_names ? Era::ultimate_with_tempo : Era::second);
  }

  for (std::size_t start = 0; start + kPatternSize <= patterns.size(); start += kPatternSize) {
    unsigned breaks = 0;
    unsigned empty_behind_break = 0;
    for (std::size_t cell = 0; cell < kCellsPerPattern; ++cell) {
      const std::uint8_t* bytes = patterns.data() + start + cell * kCellSize;
      const bool empty = bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0;
      if (empty_behind_break != 0 && empty) {
        if (++empty_behind_break > kEmptyCellsBehindBreak) {
          era = Era::two;
        }
      } else {
        empty_behind_break = 0;
      }
      const std::uint8_t effect = bytes[2] & 0x0F;
      const std::uint8_t parameter = bytes[3];
      era = effect_evidence(era, disk_names, effect, parameter);
      if (effect == 0xD) {
        empty_behind_break = 1;
        // A break to row 0 on row 0 is a slip, not a break.
        const bool first_row = cell < kChannelCount;
        breaks += (parameter == 0 && first_row) ? 0 : 1;
      }
    }
    // A pattern with one or two D effects broke off early, it did not slide.
    if (breaks == 1 || breaks == 2) {
      era = Era::two;
    }
  }

  switch (era) {
    case Era::ultimate:
    case Era::ultimate_with_tempo:
      return SoundtrackerDialect::ultimate;
    case Era::second:
    case Era::third:
      return SoundtrackerDialect::early;
    case Era::ninth:
    case Era::master:
      return SoundtrackerDialect::middle;
    case Era::two:
      break;
  }
  return SoundtrackerDialect::late;
}

std::optional<SoundtrackerModule> recognise_soundtracker(InputStream& input,
                                                         std::uint64_t file_size,
                                                         const SourceHeader& as_31,
                                                         SourceHeader& fifteen) {
  const std::span<const std::uint8_t> front = input.peek(kSourceHeaderSize);
  if (front.size() < kSourceHeaderSize) {
    return std::nullopt;
  }
  SourceHeader candidate;
  decode_soundtracker_header(front.first<kSoundtrackerHeaderSize>(), candidate);
  if (find_highest_stored_pattern(candidate.orders) > kSoundtrackerHighestPattern) {
    return std::nullopt;
  }
  candidate.highest_pattern = choose_highest_pattern(candidate, file_size);
  if (!soundtracker_header_fits(candidate, file_size, as_31)) {
    return std::nullopt;
  }
  // Every stored pattern that the file holds, at most 64 of them: well
  // within what the input buffers.
  const std::uint64_t front_size = module_size(candidate.layout, candidate.highest_pattern, 0);
  static_assert(module_size({.pattern_offset = kSoundtrackerHeaderSize},
                            kSoundtrackerHighestPattern, 0) <= InputStream::kBlockSize);
  const std::span<const std::uint8_t> whole =
      input.peek(static_cast<std::size_t>(std::min(front_size, file_size)));
  const std::span<const std::uint8_t> patterns = whole.subspan(kSoundtrackerHeaderSize);
  if (count_foreign_cells(patterns) > kMostForeignCells) {
    return std::nullopt;
  }
  const SoundtrackerModule module{choose_dialect(candidate, patterns), candidate.restart};
  fifteen = candidate;
  input.consume(kSoundtrackerHeaderSize);
  return module;
}

}  // namespace qvl
