// The four bytes at offset 1080 name the module's channel count. Only
// 4-channel modules can be converted; other known signatures are refused,
// unknown ones converted after a warning.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "protracker/layout.h"

namespace qvl {

enum class SignatureKind {
  four_channels,   // a signature known to mean 4 channels
  other_channels,  // a signature known to mean another channel count
  unknown,         // no signature this program knows
};

struct SignatureInfo {
  SignatureKind kind = SignatureKind::unknown;
  int channels = 4;
};

SignatureInfo classify_signature(const std::array<std::uint8_t, kSignatureSize>& signature);

// The signature as text for a message: printable ASCII as it is, every
// other byte (and the backslash) as \xNN.
std::string describe_signature(const std::array<std::uint8_t, kSignatureSize>& signature);

}  // namespace qvl
