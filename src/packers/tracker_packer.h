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
// Versions 2 ("MEXX_TP2") and 3 ("CPLX_TP3"): the samples up to the last
// one named, the order list as pattern numbers × 8, per pattern the
// offsets of its four tracks, and tracks in which one byte skips a run of
// empty rows. Both store volume slides (and the slides of effects 5 and 6)
// as a signed byte and arpeggios as effect 8; they differ in how a cell's
// first byte holds the note and the sample's highest bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

namespace tracker_packer {

enum class Version { one, two, three };

inline constexpr std::size_t kVersion1SampleData = 28;
inline constexpr std::size_t kVersion1Samples = 32;
inline constexpr std::size_t kVersion1SongLength = 280;
inline constexpr std::size_t kVersion1Addresses = 282;
inline constexpr std::size_t kVersion1Patterns = 794;
inline constexpr std::size_t kSampleCountField = 28;  // versions 2 and 3: samples × 8
inline constexpr std::size_t kSamples = 30;           // versions 2 and 3
inline constexpr std::size_t kSampleSize = 8;
inline constexpr std::size_t kTitleAt = 8;
inline constexpr std::uint8_t kPatternNumberUnit = 8;

// First bytes of a stored cell: an empty cell (version 1), an effect alone
// (the effect in bits 2-5, or bits 1-4 in version 3), or (versions 2 and 3)
// a run of 0x100 - byte empty rows.
inline constexpr std::uint8_t kEmptyCell = 0xC0;
inline constexpr std::uint8_t kEffectOnly = 0x80;
inline constexpr std::uint8_t kSkipRows = 0xC0;

constexpr unsigned effect_only_shift(Version version) { return version == Version::three ? 1 : 2; }

// Versions 2 and 3: a note cell's first byte, and back. Version 2: note
// number × 2 with the sample's highest bit in bit 0; version 3: the note
// number, or 0x7F less it for samples from 16 on.
constexpr std::uint8_t note_byte(Version version, std::uint8_t note, std::uint8_t sample) {
  const bool high = (sample & 0x10) != 0;
  if (version == Version::three) {
    return high ? static_cast<std::uint8_t>(0x7F - note) : note;
  }
  return static_cast<std::uint8_t>((note << 1) | (high ? 1 : 0));
}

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
struct StoredEffect {
  std::uint8_t effect;
  std::uint8_t parameter;
};
StoredEffect encode_effect(std::uint8_t effect, std::uint8_t parameter);
StoredEffect decode_effect(std::uint8_t effect, std::uint8_t parameter);

}  // namespace tracker_packer

bool matches_tracker_packer1(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_tracker_packer1(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

bool matches_tracker_packer2(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_tracker_packer2(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

bool matches_tracker_packer3(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_tracker_packer3(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

}  // namespace qvl
