#include "protracker/signature.h"

#include <gtest/gtest.h>

namespace qvl {
namespace {

std::array<std::uint8_t, 4> mark(const char (&text)[5]) {
  return {static_cast<std::uint8_t>(text[0]), static_cast<std::uint8_t>(text[1]),
          static_cast<std::uint8_t>(text[2]), static_cast<std::uint8_t>(text[3])};
}

TEST(Signature, Classification) {
  struct Case {
    const char text[5];
    SignatureKind kind;
    int channels;
  };
  const Case cases[] = {
      {"M.K.", SignatureKind::four_channels, 4},   {"M!K!", SignatureKind::four_channels, 4},
      {"M&K!", SignatureKind::four_channels, 4},   {"N.T.", SignatureKind::four_channels, 4},
      {"FEST", SignatureKind::four_channels, 4},   {"LARD", SignatureKind::four_channels, 4},
      {"NSMS", SignatureKind::four_channels, 4},   {"PATT", SignatureKind::four_channels, 4},
      {"FLT4", SignatureKind::four_channels, 4},   {"EXO4", SignatureKind::four_channels, 4},
      {"4CHN", SignatureKind::four_channels, 4},   {"04CH", SignatureKind::four_channels, 4},
      {"TDZ4", SignatureKind::four_channels, 4},   {"6CHN", SignatureKind::other_channels, 6},
      {"8CHN", SignatureKind::other_channels, 8},  {"1CHN", SignatureKind::other_channels, 1},
      {"10CH", SignatureKind::other_channels, 10}, {"32CN", SignatureKind::other_channels, 32},
      {"TDZ3", SignatureKind::other_channels, 3},  {"FLT8", SignatureKind::other_channels, 8},
      {"EXO8", SignatureKind::other_channels, 8},  {"OCTA", SignatureKind::other_channels, 8},
      {"OKTA", SignatureKind::other_channels, 8},  {"CD81", SignatureKind::other_channels, 8},
      {"WARD", SignatureKind::other_channels, 8},  {"CD61", SignatureKind::other_channels, 6},
      {"m.k.", SignatureKind::unknown, 4},         {"XCHN", SignatureKind::unknown, 4},
      {"1XCH", SignatureKind::unknown, 4},         {"TDZX", SignatureKind::unknown, 4},
      {"\0\0\0\0", SignatureKind::unknown, 4},
  };
  for (const Case& c : cases) {
    const SignatureInfo info = classify_signature(mark(c.text));
    EXPECT_EQ(info.kind, c.kind) << c.text;
    EXPECT_EQ(info.channels, c.channels) << c.text;
  }
}

TEST(Signature, DescriptionEscapesUnprintableBytes) {
  EXPECT_EQ(describe_signature(mark("M.K.")), "M.K.");
  EXPECT_EQ(describe_signature({0x00, 'A', 0x7F, 0xFF}), "\\x00A\\x7F\\xFF");
  EXPECT_EQ(describe_signature(mark("a\\b\"")), "a\\x5Cb\"");
}

}  // namespace
}  // namespace qvl
