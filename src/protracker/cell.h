// One pattern cell of a ProTracker module: 4 bytes holding a sample number
// (high nibble in byte 0, low nibble in byte 2), a 12-bit period (low nibble
// of byte 0 and byte 1), an effect (low nibble of byte 2) and its parameter.
#pragma once

#include <array>
#include <cstdint>

#include "protracker/layout.h"

namespace qvl {

using CellBytes = std::array<std::uint8_t, kCellSize>;

// An effect is one nibble.
inline constexpr std::uint8_t kHighestEffect = 0x0F;

constexpr CellBytes encode_cell(std::uint16_t period, std::uint8_t sample, std::uint8_t effect,
                                std::uint8_t parameter) {
  return {static_cast<std::uint8_t>((sample & 0xF0) | ((period >> 8) & 0x0F)),
          static_cast<std::uint8_t>(period & 0xFF),
          static_cast<std::uint8_t>(((sample & 0x0F) << 4) | (effect & 0x0F)), parameter};
}

}  // namespace qvl
