// Reads a Quarvel 1.0 module back: its header fields, where its patterns and
// samples lie, every way in which it breaks the layout that the converter
// writes, and the values in it that players give no meaning to.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "quarvel/header.h"

namespace qvl {

struct QuarvelSample {
  SampleRecord record;
  std::uint32_t stored_length = 0;  // from the last index
  std::uint32_t offset = 0;         // where the layout puts its first byte
  std::uint8_t alignment = 0;       // zero bytes before it
};

struct QuarvelModule {
  std::array<QuarvelSample, kSampleCount> samples{};
  SongInfo song;
  OrderBlock order_block;
  std::uint32_t expected_size = 0;  // what the layout adds up to
};

// Parses the 448-byte header and lays the samples out as the converter
// does. False when bytes is shorter than a header.
bool read_quarvel_module(std::span<const std::uint8_t> bytes, QuarvelModule& module);

// The order table with every entry naming a pattern the module holds, as far
// as counting its patterns needs: a ProTracker module made from it must be
// read as holding patterns 0 to the highest. Entries above the highest
// pattern name the highest instead, except behind the song length when the
// played entries reach the highest pattern: a file of exactly the played
// patterns is read as such, whatever the rest of the table names.
std::array<std::uint8_t, kOrderCount> orders_within_patterns(const QuarvelModule& module);

// The ways in which bytes departs from the layout that its own header
// describes, one line each; empty for a well-formed module.
std::vector<std::string> check_quarvel_module(std::span<const std::uint8_t> bytes,
                                              const QuarvelModule& module);

// The values in the header that players give no meaning to, one line each:
// a song length of 0, finetunes above 15 and volumes above 64. The converter
// copies them from its source as they are, so they break no layout.
std::vector<std::string> check_quarvel_values(const QuarvelModule& module);

// The same for a file of file_size bytes of which front holds the first:
// the bytes behind front are not looked at.
std::vector<std::string> check_quarvel_front(std::span<const std::uint8_t> front,
                                             std::size_t file_size, const QuarvelModule& module);

}  // namespace qvl
