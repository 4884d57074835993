// The ProTracker module that a packed song is rebuilt into: its header,
// its patterns and its sample data, assembled into the bytes of a plain
// 31-sample, 4-channel module. Every format's rebuild fills one of these,
// so the module's layout is written once. (Not qvl2mod's RebuiltModule of
// convert/qvl_to_mod.h: one name for two records would break the one
// definition rule in any program that links both.)
#pragma once

#include <cstdint>
#include <vector>

#include "protracker/header.h"

namespace qvl {

struct RebuiltSong {
  // Title, samples (lengths in bytes), song length, restart byte and order
  // table; the signature is written as "M.K." whatever this holds.
  SourceHeader header;
  // The patterns, 1024 bytes each, in the plain layout: 64 rows of 4 cells.
  std::vector<std::uint8_t> patterns;
  // The samples' bytes, signed, one after another in sample order.
  std::vector<std::uint8_t> sample_data;
};

std::vector<std::uint8_t> assemble_module(const RebuiltSong& module);

}  // namespace qvl
