// Where things stand in a 31-sample, 4-channel ProTracker module. Words are
// big-endian and count 2-byte units.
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
    kSampleHeadersOffset + kSampleCount * kSampleHeaderSize;  // 950
// Offset 951 holds the restart byte, which the target does not keep.
inline constexpr std::size_t kOrderTableOffset = kSongLengthOffset + 2;              // 952
inline constexpr std::size_t kSignatureOffset = kOrderTableOffset + kOrderCount;     // 1080
inline constexpr std::size_t kSourceHeaderSize = kSignatureOffset + kSignatureSize;  // 1084

inline constexpr std::size_t kCellSize = 4;
inline constexpr std::size_t kCellsPerPattern = 64 * 4;                    // 64 rows of 4 channels
inline constexpr std::size_t kPatternSize = kCellsPerPattern * kCellSize;  // 1024

static_assert(kSongLengthOffset == 950);
static_assert(kSourceHeaderSize == 1084);

}  // namespace qvl
