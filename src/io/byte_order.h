// Explicit-endian helpers for the two formats: the source module stores
// big-endian words, the target module little-endian ones. Values are always
// assembled from single bytes, never by overlaying a struct on a buffer.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

namespace qvl {

inline std::uint16_t decode_be16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

// The size fields of IFF chunks (and of module packers' tables) are
// big-endian longwords.
inline std::uint32_t decode_be32(const std::uint8_t* bytes) {
  return (std::uint32_t{decode_be16(bytes)} << 16) | decode_be16(bytes + 2);
}

inline std::uint16_t decode_le16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline void encode_be16(std::uint8_t* bytes, std::uint16_t value) {
  bytes[0] = static_cast<std::uint8_t>(value >> 8);
  bytes[1] = static_cast<std::uint8_t>(value & 0xFF);
}

inline void encode_le16(std::uint8_t* bytes, std::uint16_t value) {
  bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

// Swaps the two bytes of every 16-bit word: turns bytes stored as words of
// the other byte order back into the order they were meant in. An odd last
// byte stays where it is.
inline void swap_word_bytes(std::span<std::uint8_t> bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::swap(bytes[i], bytes[i + 1]);
  }
}

}  // namespace qvl
