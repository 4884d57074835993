// The records at the front of a ProTracker module, how they are read from
// and written to its 1084 header bytes, and the rules that they imply: which
// samples loop, how many order positions play, how many patterns follow.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "io/input_stream.h"
#include "io/report.h"
#include "protracker/layout.h"

namespace qvl {

// One sample as the header describes it. Lengths are in bytes: a word of the
// file doubled without wrapping, so they run up to 131070.
struct SampleHeader {
  std::array<char, kSampleNameSize + 1> name{};  // always zero-terminated
  std::uint32_t length = 0;
  std::uint8_t finetune = 0;
  std::uint8_t volume = 0;
  std::uint32_t loop_start = 0;
  std::uint32_t loop_length = 0;
  // Bytes at the front of the sample's data that are read and dropped: a
  // 15-sample module's looping sample is heard from its loop start on.
  std::uint32_t unheard = 0;
};

// The values that players give a meaning to: finetune 0 to 15 (a signed
// nibble, eighths of a semitone) and volume 0 to 64. A module may hold any
// byte, and the converter copies it as it is.
inline constexpr std::uint8_t kHighestFinetune = 15;
inline constexpr std::uint8_t kHighestVolume = 64;

struct SourceHeader {
  std::array<char, kTitleSize + 1> title{};          // always zero-terminated
  std::array<SampleHeader, kSampleCount> samples{};  // samples 1 to 31
  std::uint8_t song_length = 0;                      // as the file has it, possibly above 128
  std::uint8_t restart = 0;                          // not kept by a Quarvel module
  std::array<std::uint8_t, kOrderCount> orders{};
  std::array<std::uint8_t, kSignatureSize> signature{};  // as the file has it
  SourceLayout layout{};                                 // what the signature says; not in the file
  std::uint8_t highest_pattern = 0;  // what choose_highest_pattern returns; not in the file
};

// Reads the 1084 header bytes and fills header (all but highest_pattern),
// taking the layout from the signature: bytes stored as swapped words are
// read in their right order, and the bytes a tracker writes behind the
// signature are skipped, so that the input is left at the first pattern.
// False when the input ends within the 1084 bytes. Used by tests.
bool read_source_header(InputStream& input, SourceHeader& header);

// Fills header (all but highest_pattern) from the 1084 header bytes, in
// the layout their signature gives.
void decode_source_header(std::span<const std::uint8_t, kSourceHeaderSize> bytes,
                          SourceHeader& header);

// One sample header of 30 bytes as read, and back. The loop start word counts
// 2-byte units when loop_start_unit is 2, bytes when it is 1.
SampleHeader decode_sample_header(const std::uint8_t* bytes, unsigned loop_start_unit = 2);
void encode_sample_header(const SampleHeader& sample, std::uint8_t* bytes,
                          unsigned loop_start_unit = 2);

// The same 1084 bytes as read_source_header reads, from header, in the
// plain layout (the layout field is not looked at). Lengths are halved into
// words; names and the title keep every byte of their fields.
void encode_source_header(const SourceHeader& header,
                          std::span<std::uint8_t, kSourceHeaderSize> out);

// Prints the song title, the named samples and an empty line.
void report_source_header(Report& report, const SourceHeader& header);

// ProTracker's "no loop" is a loop of one word; a loop of more than 2 bytes
// plays.
constexpr bool has_loop(const SampleHeader& sample) { return sample.loop_length > 2; }

// The number of order positions a song length plays: no more than the order
// table holds.
constexpr std::uint8_t played_positions(std::uint8_t song_length) {
  return song_length < kOrderCount ? song_length : static_cast<std::uint8_t>(kOrderCount);
}

// The highest pattern among the first song_length order positions.
std::uint8_t find_highest_pattern(const std::array<std::uint8_t, kOrderCount>& orders,
                                  std::uint8_t song_length);

// The highest pattern among all order positions: trackers save every
// pattern the order table names, played or not.
std::uint8_t find_highest_stored_pattern(const std::array<std::uint8_t, kOrderCount>& orders);

// The sum of the samples' lengths (unheard bytes included): the size of the
// sample data.
std::uint64_t total_sample_length(const SourceHeader& header);

// How many patterns the file holds, as the highest pattern number. The
// highest entry of the whole order table, unless source_size (known for a
// regular file) says the file holds exactly the patterns that the played
// positions name, each of the size the header's layout gives, behind its
// header.
std::uint8_t choose_highest_pattern(const SourceHeader& header,
                                    std::optional<std::uint64_t> source_size);

}  // namespace qvl
