#include "protracker/soundtracker.h"

#include <algorithm>
#include <cstring>

namespace qvl {
namespace {

// A loop start word counts bytes in a 15-sample module.
constexpr unsigned kByteLoopStarts = 1;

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

}  // namespace qvl
