/*
 * Pins down how four signature bytes map to a kind and a source layout, and how they become text
 * for a message. One table drives the classification test: its rows pair a signature with the
 * expected result and spell out the last two fields only where they differ from the defaults. Both
 * tests turn literals into byte arrays through mark, save for one input given as raw bytes.
 */
#include "protracker/signature.h"

#include <gtest/gtest.h>

namespace qvl {
namespace {

// The reference to five chars takes only a literal of four characters and its terminator, so a
// mark of the wrong length does not compile.
std::array<std::uint8_t, 4> mark(const char (&text)[5]) {
  return {static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1]),
          static_cast<std::uint8_t>(text[2]), static_cast<std::uint8_t>(text[3])};
}

TEST(Signature, Classification) {
  constexpr auto kConvertible = SignatureKind::convertible;
  constexpr auto kOther = SignatureKind::other_channels;
  constexpr auto kUnknown = SignatureKind::unknown;
  struct Case {
    const char text[5];
    SignatureKind kind;
    std::size_t channels;
    // Added to kSourceHeaderSize for the expected pattern offset: 4 in the FA04 to FA08 rows.
    std::size_t extra_header_size = 0;
    bool swapped_start = false;
  };
  // A count of zero, as in 0CHN, is still a known form and gives other_channels, while FA09 and
  // lowercase m.k. are unknown and must come back with 4 channels.
  const Case cases[] = {
      {"M.K.", kConvertible, 4}, {"M!K!", kConvertible, 4},    {"M&K!", kConvertible, 4},
      {"N.T.", kConvertible, 4}, {"FEST", kConvertible, 4},    {"LARD", kConvertible, 4},
      {"NSMS", kConvertible, 4}, {"PATT", kConvertible, 4},    {"FLT4", kConvertible, 4},
      {"EXO4", kConvertible, 4}, {"4CHN", kConvertible, 4},    {"04CH", kConvertible, 4},
      {"TDZ4", kConvertible, 4}, {"FA04", kConvertible, 4, 4}, {".M.K", kConvertible, 4, 0, true},
      {"1CHN", kConvertible, 1}, {"2CHN", kConvertible, 2},    {"3CHN", kConvertible, 3},
      {"02CH", kConvertible, 2}, {"03CN", kConvertible, 3},    {"TDZ1", kConvertible, 1},
      {"TDZ2", kConvertible, 2}, {"TDZ3", kConvertible, 3},    {"6CHN", kOther, 6},
      {"8CHN", kOther, 8},       {"10CH", kOther, 10},         {"32CN", kOther, 32},
      {"TDZ5", kOther, 5},       {"FLT8", kOther, 8},          {"EXO8", kOther, 8},
      {"OCTA", kOther, 8},       {"OKTA", kOther, 8},          {"CD81", kOther, 8},
      {"WARD", kOther, 8},       {"CD61", kOther, 6},          {"FA05", kOther, 5, 4},
      {"FA06", kOther, 6, 4},    {"FA07", kOther, 7, 4},       {"FA08", kOther, 8, 4},
      {"0CHN", kOther, 0},       {"00CH", kOther, 0},          {"TDZ0", kOther, 0},
      {"m.k.", kUnknown, 4},     {"XCHN", kUnknown, 4},        {"1XCH", kUnknown, 4},
      {"TDZX", kUnknown, 4},     {"FA09", kUnknown, 4},        {"K.M.", kUnknown, 4},
      {"\0\0\0\0", kUnknown, 4},
  };
  for (const Case& c : cases) {
    const SignatureInfo info = classify_signature(mark(c.text));
    EXPECT_EQ(info.kind, c.kind) << c.text;
    EXPECT_EQ(info.layout.channels, c.channels) << c.text;
    EXPECT_EQ(info.layout.pattern_offset, kSourceHeaderSize + c.extra_header_size) << c.text;
    EXPECT_EQ(info.layout.swapped_start, c.swapped_start) << c.text;
  }
}

TEST(Signature, DescriptionEscapesUnprintableBytes) {
  EXPECT_EQ(describe_signature(mark("M.K.")), "M.K.");
  EXPECT_EQ(describe_signature({0x00, 'A', 0x7F, 0xFF}), "\\x00A\\x7F\\xFF");
  // The quote is printable and stays; only the backslash is escaped.
  EXPECT_EQ(describe_signature(mark("a\\b\"")), "a\\x5Cb\"");
}

}  // namespace
}  // namespace qvl
