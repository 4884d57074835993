// The older 15-sample modules of the Soundtracker family (Ultimate
// Soundtracker and its successors): no signature, a 600-byte header, and the
// same pattern cells and sample data as a 31-sample module. Where things
// stand:
//
//   0     title, 20 bytes
//   20    15 sample headers of 30 bytes; the loop start word counts bytes
//   470   song length
//   471   tempo byte (a timer value; 120, and 0, mean the default tempo)
//   472   order table, 128 bytes
//   600   patterns of 1024 bytes, then the samples' bytes in sample order
//
// Such a file has nothing that says what it is; recognise/ tells one by the
// evidence of its header, its size and its pattern cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "protracker/header.h"
#include "protracker/layout.h"

namespace qvl {

inline constexpr std::size_t kSoundtrackerSampleCount = 15;
inline constexpr std::size_t kSoundtrackerSongLengthOffset =
    kSampleHeadersOffset + kSoundtrackerSampleCount * kSampleHeaderSize;                    // 470
inline constexpr std::size_t kSoundtrackerTempoOffset = kSoundtrackerSongLengthOffset + 1;  // 471
inline constexpr std::size_t kSoundtrackerOrderTableOffset = kSoundtrackerTempoOffset + 1;  // 472
inline constexpr std::size_t kSoundtrackerHeaderSize =
    kSoundtrackerOrderTableOffset + kOrderCount;  // 600

static_assert(kSoundtrackerSongLengthOffset == 470);
static_assert(kSoundtrackerOrderTableOffset == 472);
static_assert(kSoundtrackerHeaderSize == 600);

// The tempo byte that means the default tempo (125 BPM, speed 6).
inline constexpr std::uint8_t kSoundtrackerDefaultTempo = 120;

// The highest pattern a 15-sample module can name.
inline constexpr std::uint8_t kSoundtrackerHighestPattern = 63;

// How a module's effect numbers are meant, from the oldest trackers on.
// Apart from the first, they use ProTracker's numbers, with the differences
// noted.
enum class SoundtrackerDialect {
  ultimate,  // Ultimate Soundtracker: only 1 (arpeggio) and 2 (pitch slide)
  early,     // Soundtracker II to VI: D and E slide the volume
  middle,    // Soundtracker IX, Master Soundtracker: D slides, E00 and E01 set the filter
  late,      // Soundtracker 2.x: D breaks the pattern, E00 and E01 set the filter
};

// What a recognised module needs beyond its SourceHeader.
struct SoundtrackerModule {
  SoundtrackerDialect dialect = SoundtrackerDialect::ultimate;
  std::uint8_t tempo = kSoundtrackerDefaultTempo;
};

// The 600 header bytes as read, and back: samples 16 to 31 empty, the tempo
// byte in header.restart, loop starts in bytes.
void decode_soundtracker_header(std::span<const std::uint8_t, kSoundtrackerHeaderSize> bytes,
                                SourceHeader& header);
void encode_soundtracker_header(const SourceHeader& header,
                                std::span<std::uint8_t, kSoundtrackerHeaderSize> out);

// The dialect that the tempo byte, the samples and the effects in patterns
// point to.
SoundtrackerDialect choose_dialect(const SourceHeader& header,
                                   std::span<const std::uint8_t> patterns);

}  // namespace qvl
