// XANN Packer: a ProTracker song with its title and sample names dropped,
// its notes kept as note numbers and its effects as codes of its own.
//
//   128 pattern offsets (longwords: 1084 + 1024 times the pattern's
//   number; 0 behind the last position); 31 records of 16 bytes from 518
//   (the finetune, the volume, the loop start's address, the loop length
//   in words, the sample's address, the length in words, 2 bytes); the
//   patterns from 1084, plain 1024-byte patterns of cells of its own; the
//   samples.
//
// A cell: the sample number times 8; the note number times 2; the effect's
// code (xann_packer.cc's table); the parameter.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_xann_packer(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_xann_packer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

}  // namespace qvl
