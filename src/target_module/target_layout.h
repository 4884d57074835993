// Where things stand in a Quarvel 1.0 module. Words are little-endian;
// lengths count bytes and sample positions count 16-byte paragraphs.
//
//   0    sample table, 31 records of 10 bytes
//   310  song length
//   311  highest pattern number H
//   312  order table, 128 bytes
//   440  filler: the first 8 order entries again, padding the header to 448
//   448  pattern block, (H + 1) patterns of 1024 bytes
//   ...  sample block: per sample, zero bytes up to a paragraph boundary,
//        then its stored bytes, unsigned and last byte first
#pragma once

#include <cstddef>
#include <cstdint>

#include "source_module/source_layout.h"

namespace qvl {

inline constexpr std::size_t kParagraphSize = 16;

// start paragraph, last index, volume, finetune, loop distance, loop flag
inline constexpr std::size_t kSampleRecordSize = 2 + 2 + 1 + 1 + 2 + 2;
inline constexpr std::size_t kSampleTableSize = kSampleCount * kSampleRecordSize;  // 310
inline constexpr std::size_t kSongInfoSize = 1 + 1;  // song length, highest pattern
inline constexpr std::size_t kOrderFillerSize = 8;
inline constexpr std::size_t kTargetHeaderSize =
    kSampleTableSize + kSongInfoSize + kOrderCount + kOrderFillerSize;  // 448

static_assert(kTargetHeaderSize == 448);
static_assert(kTargetHeaderSize % kParagraphSize == 0, "patterns start on a paragraph");
static_assert(kPatternSize % kParagraphSize == 0, "samples start on a paragraph");

// The longest sample a target describes: a ProTracker 1.1B sample is at most
// 32767 words, and the sample record's last index is a 16-bit word.
inline constexpr std::uint32_t kMaxStoredLength = 65534;

// Start paragraphs are 16-bit, so positions from 1 MiB on cannot be told.
inline constexpr std::uint32_t kParagraphReach = 65536 * kParagraphSize;

}  // namespace qvl
