// Reads a Quarvel 1.0 module back: its header fields, where its patterns and
// samples lie, and every way in which it breaks the layout that the
// converter writes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "source_module/source_layout.h"
#include "target_module/header_writer.h"

namespace qvl {

struct TargetSample {
  SampleRecord record;
  std::uint32_t stored_length = 0;  // from the last index
  std::uint32_t offset = 0;         // where the layout puts its first byte
  std::uint8_t alignment = 0;       // zero bytes before it
};

struct TargetModule {
  std::array<TargetSample, kSampleCount> samples{};
  std::uint8_t song_length = 0;
  std::uint8_t highest_pattern = 0;
  std::array<std::uint8_t, kOrderCount> orders{};
  std::array<std::uint8_t, 8> filler{};
  std::uint32_t expected_size = 0;  // what the layout adds up to
};

// Parses the 448-byte header and lays the samples out as the converter
// does. False when bytes is shorter than a header.
bool read_target(std::span<const std::uint8_t> bytes, TargetModule& module);

// The ways in which bytes departs from the layout that its own header
// describes, one line each; empty for a well-formed module.
std::vector<std::string> check_target(std::span<const std::uint8_t> bytes,
                                      const TargetModule& module);

}  // namespace qvl
