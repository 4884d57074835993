// Module Protector and FC-M Packer: a ProTracker module with its names
// dropped, its sample records shrunk to 8 bytes (packed_bytes.h), and its
// patterns and samples as they were.
//
//   Module Protector: "TRK1" (or nothing); 31 records; the song length;
//   the restart byte; the order table (128); 4 zero bytes (or nothing);
//   the patterns, 0 to the highest entry of the order table; the samples.
//   The 4 zero bytes are taken to be there unless the file is exactly as
//   long as the song without them.
//
//   FC-M Packer: "FC-M", the version 1.0 (2 bytes), "NAME", the title
//   (20 bytes), "INST", 31 records, "LONG", the song length, the restart
//   byte, "PATT", the order list (the song length's entries), "SONG", the
//   patterns, 0 to the highest entry of the list, "SAMP", the samples.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl {

// With the mark "TRK1".
bool is_module_protector(std::span<const std::uint8_t> front, std::uint64_t file_size);
// Without it, told by its records, its order table and its size.
bool is_unmarked_module_protector(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_module_protector(std::span<const std::uint8_t> file,
                              std::vector<std::uint8_t>& module);

bool is_fc_m_packer(std::span<const std::uint8_t> front, std::uint64_t file_size);
bool rebuild_fc_m_packer(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module);

}  // namespace qvl
