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
//
// A Quarvel module is a compiled ProTracker module: it has the same samples,
// order table and pattern shape.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "protracker/layout.h"

namespace qvl {

inline constexpr std::size_t kParagraphSize = 16;

// start paragraph, last index, volume, finetune, loop distance, loop flag
inline constexpr std::size_t kSampleRecordSize = 2 + 2 + 1 + 1 + 2 + 2;
inline constexpr std::size_t kRecordStartParagraphOffset = 0;
inline constexpr std::size_t kRecordLastIndexOffset = 2;
inline constexpr std::size_t kRecordVolumeOffset = 4;
inline constexpr std::size_t kRecordFinetuneOffset = 5;
inline constexpr std::size_t kRecordLoopDistanceOffset = 6;
inline constexpr std::size_t kRecordLoopFlagOffset = 8;

inline constexpr std::size_t kSampleTableSize = kSampleCount * kSampleRecordSize;  // 310
inline constexpr std::size_t kSongInfoOffset = kSampleTableSize;                   // 310
inline constexpr std::size_t kSongInfoSize = 1 + 1;  // song length, highest pattern
inline constexpr std::size_t kOrderBlockOffset = kSongInfoOffset + kSongInfoSize;  // 312
inline constexpr std::size_t kOrderFillerSize = 8;
inline constexpr std::size_t kOrderBlockSize = kOrderCount + kOrderFillerSize;         // 136
inline constexpr std::size_t kTargetHeaderSize = kOrderBlockOffset + kOrderBlockSize;  // 448

// A pattern cell: note number (0 for none, else 1 to 36), sample number,
// effect, parameter.
inline constexpr std::size_t kCellNoteOffset = 0;
inline constexpr std::size_t kCellSampleOffset = 1;
inline constexpr std::size_t kCellEffectOffset = 2;
inline constexpr std::size_t kCellParameterOffset = 3;

static_assert(kRecordLoopFlagOffset + 2 == kSampleRecordSize);
static_assert(kSampleTableSize == 310);
static_assert(kTargetHeaderSize == 448);
static_assert(kTargetHeaderSize % kParagraphSize == 0, "patterns start on a paragraph");
static_assert(kPatternSize % kParagraphSize == 0, "samples start on a paragraph");

// The longest sample a target describes: a ProTracker 1.1B sample is at most
// 32767 words, and the sample record's last index is a 16-bit word.
inline constexpr std::uint32_t kMaxStoredLength = 65534;

// The largest module the layout allows: the header, every pattern number,
// and 31 samples of the longest stored length, each behind the most
// alignment bytes a paragraph boundary can take.
inline constexpr std::size_t kLargestQuarvelSize =
    kTargetHeaderSize + kPatternNumberCount * kPatternSize +
    kSampleCount * (kParagraphSize - 1 + kMaxStoredLength);

// Start paragraphs are 16-bit, so positions from 1 MiB on cannot be told.
inline constexpr std::uint32_t kParagraphReach = 65536 * kParagraphSize;

// Sample bytes are stored unsigned; the same flip turns them back.
constexpr std::uint8_t flip_sample_sign(std::uint8_t byte) { return byte ^ 0x80; }

// The offset of the sample block: the header and (H + 1) patterns.
constexpr std::uint32_t sample_block_offset(std::uint8_t highest_pattern) {
  return static_cast<std::uint32_t>(kTargetHeaderSize + kPatternSize * (highest_pattern + 1U));
}

// Where the sample block puts each sample: behind the one before it, on the
// next paragraph boundary.
struct SampleSlots {
  std::array<std::uint8_t, kSampleCount> alignment{};  // zero bytes before the sample, 0 to 15
  std::array<std::uint32_t, kSampleCount> offset{};    // file offset of its first byte
  std::uint32_t end = 0;                               // behind the last sample: the file size
};

constexpr SampleSlots lay_out_samples(std::uint8_t highest_pattern,
                                      const std::array<std::uint32_t, kSampleCount>& stored) {
  SampleSlots slots;
  std::uint32_t offset = sample_block_offset(highest_pattern);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const std::uint32_t past_boundary = offset % kParagraphSize;
    slots.alignment[i] =
        static_cast<std::uint8_t>(past_boundary == 0 ? 0 : kParagraphSize - past_boundary);
    offset += slots.alignment[i];
    slots.offset[i] = offset;
    offset += stored[i];
  }
  slots.end = offset;
  return slots;
}

// A start paragraph as a record holds it: the low 16 bits.
constexpr std::uint16_t start_paragraph_of(std::uint32_t offset) {
  return static_cast<std::uint16_t>(offset / kParagraphSize);
}

}  // namespace qvl
