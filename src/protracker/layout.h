// Where things stand in a 31-sample, 4-channel ProTracker module. Words are
// big-endian and count 2-byte units.
//
//   0     title, 20 bytes
//   20    31 sample headers of 30 bytes
//   950   song length
//   951   restart byte
//   952   order table, 128 bytes
//   1080  signature, 4 bytes
//   1084  patterns of 1024 bytes, then the samples' bytes in sample order
//
// Some trackers depart from this in ways their signature tells (see
// SourceLayout): rows of fewer channels, bytes of their own between the
// signature and the patterns, or the start of the file in swapped words.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvl {

inline constexpr std::size_t kTitleSize = 20;
inline constexpr std::size_t kSampleCount = 31;
inline constexpr std::size_t kSampleNameSize = 22;
inline constexpr std::size_t kOrderCount = 128;
inline constexpr std::size_t kSignatureSize = 4;

// name, length word, finetune, volume, loop start word, loop length word
inline constexpr std::size_t kSampleHeaderSize = kSampleNameSize + 2 + 1 + 1 + 2 + 2;
inline constexpr std::size_t kSampleLengthOffset = 22;
inline constexpr std::size_t kSampleFinetuneOffset = 24;
inline constexpr std::size_t kSampleVolumeOffset = 25;
inline constexpr std::size_t kSampleLoopStartOffset = 26;
inline constexpr std::size_t kSampleLoopLengthOffset = 28;

inline constexpr std::size_t kSampleHeadersOffset = kTitleSize;
inline constexpr std::size_t kSongLengthOffset =
    kSampleHeadersOffset + kSampleCount * kSampleHeaderSize;                         // 950
inline constexpr std::size_t kRestartOffset = kSongLengthOffset + 1;                 // 951
inline constexpr std::size_t kOrderTableOffset = kRestartOffset + 1;                 // 952
inline constexpr std::size_t kSignatureOffset = kOrderTableOffset + kOrderCount;     // 1080
inline constexpr std::size_t kSourceHeaderSize = kSignatureOffset + kSignatureSize;  // 1084

inline constexpr std::size_t kCellSize = 4;
inline constexpr std::size_t kChannelCount = 4;
inline constexpr std::size_t kRowCount = 64;
inline constexpr std::size_t kCellsPerPattern = kRowCount * kChannelCount;  // 256
inline constexpr std::size_t kPatternSize = kCellsPerPattern * kCellSize;   // 1024

// Where the patterns start and how wide their rows are. Most modules have
// the plain layout; some trackers write bytes behind the signature, fewer
// channels, or (a 15-sample module) a shorter header.
struct SourceLayout {
  std::size_t channels = kChannelCount;            // cells in a row of a source pattern
  std::size_t pattern_offset = kSourceHeaderSize;  // where the first pattern starts
  // The header and the first pattern are stored as 16-bit words with their
  // two bytes swapped.
  bool swapped_start = false;
};

// The size of one source pattern: 64 rows of the layout's channels.
constexpr std::size_t source_pattern_size(const SourceLayout& layout) {
  return kRowCount * layout.channels * kCellSize;
}

// The size of a module of this layout holding patterns 0 to
// highest_pattern and sample_bytes of sample data: what the exact-size rule
// compares a file's size with.
constexpr std::uint64_t module_size(const SourceLayout& layout, std::uint8_t highest_pattern,
                                    std::uint64_t sample_bytes) {
  return layout.pattern_offset + source_pattern_size(layout) * (highest_pattern + 1ULL) +
         sample_bytes;
}

// The most bytes a known signature has behind it before the patterns.
inline constexpr std::size_t kLongestExtraHeader = 4;

// Pattern numbers are bytes, and a length word doubled reaches 131070.
inline constexpr std::size_t kPatternNumberCount = 256;
inline constexpr std::size_t kLongestSampleLength = 2 * 65535;

// The largest module the header can describe: every pattern number and 31
// samples of the longest length. Anything behind it is never read.
inline constexpr std::size_t kLargestModuleSize = kSourceHeaderSize + kLongestExtraHeader +
                                                  kPatternNumberCount * kPatternSize +
                                                  kSampleCount * kLongestSampleLength;

static_assert(kSampleHeaderSize == 30);
static_assert(kSampleLoopLengthOffset + 2 == kSampleHeaderSize);
static_assert(kSongLengthOffset == 950);
static_assert(kSourceHeaderSize == 1084);
static_assert(kPatternSize == 1024);
static_assert(source_pattern_size(SourceLayout{}) == kPatternSize);
static_assert(SourceLayout{}.pattern_offset == kSourceHeaderSize);

}  // namespace qvl
