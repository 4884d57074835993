// The four bytes at offset 1080 name the module's layout: how many channels
// a pattern row has, and what else the tracker that wrote it does
// differently. Modules of 1 to 4 channels can be converted; other known
// signatures are refused, unknown ones converted as 4-channel modules after
// a warning.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "protracker/layout.h"

namespace qvl {

enum class SignatureKind {
  convertible,     // a signature known to mean a layout of 1 to 4 channels
  other_channels,  // a signature known to mean another channel count
  unknown,         // no signature this program knows
};

struct SignatureInfo {
  SignatureKind kind = SignatureKind::unknown;
  SourceLayout layout{};  // for an unknown signature, the 4-channel layout
};

// Takes the signature as the file has it, before any bytes are swapped.
SignatureInfo classify_signature(const std::array<std::uint8_t, kSignatureSize>& signature);

// Whether the bytes of a file hold a signature this program knows at offset
// 1080: the mark of a ProTracker module (or of a tracker that writes its
// layout), whatever else the file holds.
bool holds_known_signature(std::span<const std::uint8_t> file);

// The signature as text for a message: printable ASCII as it is, every
// other byte (and the backslash) as \xNN.
std::string describe_signature(const std::array<std::uint8_t, kSignatureSize>& signature);

}  // namespace qvl
