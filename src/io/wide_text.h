// Windows names its files in UTF-16 and the program works in UTF-8. Names
// on Windows may hold unpaired surrogates, which UTF-8 cannot carry; they
// travel as the three bytes that their code would take (the encoding known
// as WTF-8), so that every name the system hands over comes back unchanged.
// And names matched in any letter case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qvl {

// The character that starts at text[i], and how many bytes it takes; a
// length of 0, with U+FFFD, for a byte that starts no UTF-8 sequence
// (overlong, above U+10FFFF, cut short, or a stray continuation byte).
// Surrogate codes are let through: they are how unpaired ones travel.
struct Utf8Character {
  char32_t code = 0xFFFD;
  std::size_t length = 0;
};
Utf8Character decode_utf8(std::string_view text, std::size_t i);

// A half of a UTF-16 surrogate pair: no character of its own.
constexpr bool is_surrogate(char32_t code) { return code >= 0xD800 && code <= 0xDFFF; }

std::string utf8_from_utf16(std::u16string_view text);

// Bytes that are not UTF-8 become U+FFFD.
std::u16string utf16_from_utf8(std::string_view text);

// An ASCII capital letter as its small letter, whatever the locale; any
// other byte as it is.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal but for the letter case of ASCII's letters, whatever the locale:
// how names are matched where their case does not count (Amiga names,
// format prefixes).
bool same_letters(std::string_view one, std::string_view other);

}  // namespace qvl
