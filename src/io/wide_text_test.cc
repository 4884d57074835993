#include "io/wide_text.h"

#include <gtest/gtest.h>

namespace qvl {
namespace {

TEST(WideText, NamesComeBackUnchanged) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"SONG.MOD", u"SONG.MOD"},
      {"\xc3\xa9t\xc3\xa9", u"\u00e9t\u00e9"},
      {"\xe6\x9b\xb2", u"\u66f2"},
      {"\xf0\x9f\x8e\xb5", u"\xd83c\xdfb5"},  // a pair of surrogates
      {"a\xed\xa0\x80z", u"a\xd800z"},        // an unpaired one
      {"\xed\xb0\x80\xed\xa0\x80", u"\xdc00\xd800"},
      {"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16_from_utf8(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(utf8_from_utf16(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(WideText, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"a\xff", u"a\ufffd"},
      {"\xc0\xaf", u"\ufffd\ufffd"},                      // overlong
      {"\xe6\x9b", u"\ufffd\ufffd"},                      // cut short
      {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},  // above U+10FFFF
      {"\xe6x", u"\ufffdx"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16_from_utf8(c.utf8), c.utf16) << c.utf8;
  }
}

}  // namespace
}  // namespace qvl
