#include "source_module/signature.h"

#include <cstdio>
#include <string_view>

namespace qvl {
namespace {

bool is_digit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

int digit(std::uint8_t byte) { return byte - '0'; }

}  // namespace

SignatureInfo classify_signature(const std::array<std::uint8_t, kSignatureSize>& signature) {
  const std::string whole(signature.begin(), signature.end());
  const std::string_view text(whole);

  // The marks that ProTracker and its clones write for 4 channels.
  for (const std::string_view four :
       {"M.K.", "M!K!", "M&K!", "N.T.", "FEST", "LARD", "NSMS", "PATT", "FLT4", "EXO4", "4CHN"}) {
    if (text == four) {
      return {SignatureKind::four_channels, 4};
    }
  }
  for (const std::string_view eight : {"FLT8", "EXO8", "OCTA", "OKTA", "CD81", "WARD"}) {
    if (text == eight) {
      return {SignatureKind::other_channels, 8};
    }
  }
  if (text == "CD61") {
    return {SignatureKind::other_channels, 6};
  }

  int channels = -1;
  if (is_digit(signature[0]) && text.substr(1) == "CHN") {
    channels = digit(signature[0]);
  } else if (is_digit(signature[0]) && is_digit(signature[1]) &&
             (text.substr(2) == "CH" || text.substr(2) == "CN")) {
    channels = 10 * digit(signature[0]) + digit(signature[1]);
  } else if (text.substr(0, 3) == "TDZ" && is_digit(signature[3])) {
    channels = digit(signature[3]);
  }
  if (channels < 0) {
    return {SignatureKind::unknown, 4};
  }
  return {channels == 4 ? SignatureKind::four_channels : SignatureKind::other_channels, channels};
}

std::string describe_signature(const std::array<std::uint8_t, kSignatureSize>& signature) {
  std::string text;
  for (const std::uint8_t byte : signature) {
    if (byte >= 0x20 && byte <= 0x7E && byte != '\\') {
      text += static_cast<char>(byte);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    }
  }
  return text;
}

}  // namespace qvl
