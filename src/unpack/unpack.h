// Unpacking one packed stream in memory with the unpacking library: the one
// place that calls it. Nothing here throws: every failure, the library's
// own and running out of memory, becomes a status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "unpack/unpack_status.h"

namespace qvl {

struct Unpacked {
  UnpackStatus status = UnpackStatus::not_packed;
  std::string packer;               // the library's name for it, once detected
  std::vector<std::uint8_t> bytes;  // when unpacked
};

// Unpacks packed, the whole stream, once; a stream that declares more than
// limit bytes is refused before anything is unpacked, and so is a result of
// more than limit bytes.
Unpacked unpack(std::span<const std::uint8_t> packed, std::size_t limit);

}  // namespace qvl
