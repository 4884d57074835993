// Hornet Packer: ProTracker's layout under its own mark, "HRT!" at 1080.
// The last 4 bytes of each sample's name field hold the sample's address,
// and the cells are re-encoded: the sample number × 2, the note (1 to 36)
// × 2, the effect, its parameter.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

bool is_hornet_packer(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_hornet_packer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

}  // namespace qvl
