#include "protracker/signature.h"

#include <cstdio>
#include <string_view>

namespace qvl {
namespace {

struct KnownMark {
  std::string_view mark;
  int channels;
};

// The marks that ProTracker and its clones write, with their channel counts.
constexpr KnownMark kKnownMarks[] = {
    {"M.K.", 4}, {"M!K!", 4}, {"M&K!", 4}, {"N.T.", 4}, {"FEST", 4}, {"LARD", 4},
    {"NSMS", 4}, {"PATT", 4}, {"FLT4", 4}, {"EXO4", 4}, {"FLT8", 8}, {"EXO8", 8},
    {"OCTA", 8}, {"OKTA", 8}, {"CD81", 8}, {"WARD", 8}, {"CD61", 6},
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int digit(char c) { return c - '0'; }

// The count of a mark that spells it out ("6CHN", "10CH", "32CN", "TDZ3"),
// or -1.
int spelled_channels(std::string_view text) {
  if (is_digit(text[0]) && text.substr(1) == "CHN") {
    return digit(text[0]);
  }
  if (is_digit(text[0]) && is_digit(text[1]) &&
      (text.substr(2) == "CH" || text.substr(2) == "CN")) {
    return 10 * digit(text[0]) + digit(text[1]);
  }
  if (text.substr(0, 3) == "TDZ" && is_digit(text[3])) {
    return digit(text[3]);
  }
  return -1;
}

}  // namespace

SignatureInfo classify_signature(const std::array<std::uint8_t, kSignatureSize>& signature) {
  const std::string whole(signature.begin(), signature.end());
  const std::string_view text(whole);
  int channels = spelled_channels(text);
  for (const KnownMark& known : kKnownMarks) {
    if (text == known.mark) {
      channels = known.channels;
    }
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
