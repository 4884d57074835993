#include "protracker/signature.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace qvl {
namespace {

struct KnownMark {
  std::string_view mark;
  std::size_t channels;
  std::size_t extra_header_size = 0;
  bool swapped_start = false;
};

// Digital Tracker (Atari Falcon) writes four bytes of its own behind the
// mark, always 00 40 00 00, whose meaning nobody knows.
constexpr std::size_t kDigitalTrackerExtraSize = 4;
static_assert(kDigitalTrackerExtraSize <= kLongestExtraHeader);

// The marks that ProTracker and its clones write, with their layouts.
constexpr KnownMark kKnownMarks[] = {
    {"M.K.", 4},
    {"M!K!", 4},
    {"M&K!", 4},
    {"N.T.", 4},
    {"FEST", 4},
    {"LARD", 4},
    {"NSMS", 4},
    {"PATT", 4},
    {"FLT4", 4},
    {"EXO4", 4},
    {"FLT8", 8},
    {"EXO8", 8},
    {"OCTA", 8},
    {"OKTA", 8},
    {"CD81", 8},
    {"WARD", 8},
    {"CD61", 6},
    {"FA04", 4, kDigitalTrackerExtraSize},
    {"FA05", 5, kDigitalTrackerExtraSize},
    {"FA06", 6, kDigitalTrackerExtraSize},
    {"FA07", 7, kDigitalTrackerExtraSize},
    {"FA08", 8, kDigitalTrackerExtraSize},
    // "M.K." with its bytes swapped: a ProTracker module whose first 2108
    // bytes (header and first pattern) were stored as little-endian words,
    // as in the music of some DOS games.
    {".M.K", 4, 0, true},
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
  SourceLayout layout;
  if (const auto* known = std::find_if(std::begin(kKnownMarks), std::end(kKnownMarks),
                                       [&](const KnownMark& entry) { return entry.mark == text; });
      known != std::end(kKnownMarks)) {
    layout = {known->channels, kSourceHeaderSize + known->extra_header_size, known->swapped_start};
  } else if (const int spelled = spelled_channels(text); spelled >= 0) {
    layout.channels = static_cast<std::size_t>(spelled);
  } else {
    return {SignatureKind::unknown, {}};
  }
  // A Quarvel pattern has room for four channels; narrower rows fill the
  // first ones.
  const bool fits = layout.channels >= 1 && layout.channels <= kChannelCount;
  return {fits ? SignatureKind::convertible : SignatureKind::other_channels, layout};
}

bool holds_known_signature(std::span<const std::uint8_t> file) {
  if (file.size() < kSourceHeaderSize) {
    return false;
  }
  std::array<std::uint8_t, kSignatureSize> signature{};
  std::copy_n(file.begin() + kSignatureOffset, kSignatureSize, signature.begin());
  return classify_signature(signature).kind != SignatureKind::unknown;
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
