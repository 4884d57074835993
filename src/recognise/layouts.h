// Formats without a mark of their own that a file is named by when it reads
// as no module: their own structure tells them, checked against the bytes
// at hand. Only naming: converting them is the song packers' business
// (packers/song_packer.h), which comes first.
#pragma once

#include <cstdint>
#include <span>

namespace qvl {

// The name of the format whose structure front (the start of a file of
// file_size bytes) has, or null.
const char* find_named_layout(std::span<const std::uint8_t> front, std::uint64_t file_size);

}  // namespace qvl
