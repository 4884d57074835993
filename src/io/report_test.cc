#include "io/report.h"

#include <gtest/gtest.h>

namespace qvl {
namespace {

TEST(ShownName, ShowsValidUtf8AndMakesControlsAndStrayBytesSafe) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"song.mod", "song.mod"},
      {"\xc4\x80\xc3\xa9", "\xc4\x80\xc3\xa9"},                          // A with macron, e acute
      {"\xe6\x9b\xb2\xf0\x9f\x8e\xb5", "\xe6\x9b\xb2\xf0\x9f\x8e\xb5"},  // 3 and 4 bytes
      {"a\x1b[31mb", "a?[31mb"},                                         // an escape sequence
      {"a\nb\tc\x7f", "a?b?c?"},                                         // C0 controls and DEL
      {"\xc2\x80\xc2\x9b\xc2\x9f\xc2\xa0", "???\xc2\xa0"},  // C1 controls; U+00A0 is not one
      {"caf\xe9", "caf?"},                                  // a Latin-1 letter
      {"\x9b[2J", "?[2J"},                                  // a stray byte, CSI in 8-bit terminals
      {"\xc0\x9b", "??"},                                   // overlong
      {"\xe6\x9b", "??"},                                   // cut short
      {"\xed\xa0\x80", "???"},                              // a surrogate half
      {"\xf4\x90\x80\x80", "????"},                         // above U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown_name(c.name), c.shown) << c.name;
  }
}

}  // namespace
}  // namespace qvl
