// NoisePacker's three layouts of a ProTracker song. Each keeps only the
// samples up to the last one it names and no names, stores each pattern as
// four tracks that patterns share, and re-encodes some effects the way
// NoiseTracker's player reads them:
//
//   0     number of samples << 4 | 0x0C, 16 bits
//   2     size of the order list in bytes (2 a position)
//   4     size of the track table in bytes (8 a pattern)
//   6     size of the track data in bytes
//   8     16 bytes a sample
//   then  the order list's size again, where the song starts again (its
//         offset in the order list), the order list (each pattern number × 8), the track table (per pattern the offsets of
//         its tracks, channel 4 first), the track data, the samples.
//
// A version 1 or 2 track is 64 cells of 3 bytes; a version 3 track skips
// runs of empty rows in 1 byte and ends after a pattern break. Version 1
// keeps loop starts in bytes, versions 2 and 3 in words; version 3 orders a
// sample's fields differently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

namespace noisepacker {

enum class Version { one, two, three };

inline constexpr std::uint16_t kSampleCountTag = 0x000C;
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kSampleSize = 16;
inline constexpr std::size_t kCellSize = 3;
inline constexpr std::size_t kFullTrackSize = 64 * kCellSize;
inline constexpr std::uint8_t kPatternNumberUnit = 8;
// Version 3: a byte of 0xC0 or more skips 0x100 - byte empty rows.
inline constexpr std::uint8_t kLongestSkip = 0xC0;

// A cell's 3 bytes: note number × 2 with the sample's highest bit; the
// sample's low 4 bits and the effect; the parameter. Volume slides are
// effect 7 with a signed parameter, as are the slides of effects 5 and 6;
// arpeggios are effect 8 (version 1 keeps them as 0); a position jump
// counts bytes of the order list; a filter switch is 0 (on) or 2 (off);
// the player breaks a pattern to the next one's first row, whatever row the
// break names.
struct StoredEffect {
  std::uint8_t effect;
  std::uint8_t parameter;
};

StoredEffect encode_effect(Version version, std::uint8_t effect, std::uint8_t parameter);
StoredEffect decode_effect(std::uint8_t effect, std::uint8_t parameter);

}  // namespace noisepacker

bool matches_noisepacker1(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_noisepacker1(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

bool matches_noisepacker2(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_noisepacker2(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

bool matches_noisepacker3(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_noisepacker3(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

}  // namespace qvl
