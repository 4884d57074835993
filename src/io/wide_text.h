// Windows names its files in UTF-16 and the program works in UTF-8. Names
// on Windows may hold unpaired surrogates, which UTF-8 cannot carry; they
// travel as the three bytes that their code would take (the encoding known
// as WTF-8), so that every name the system hands over comes back unchanged.
#pragma once

#include <string>
#include <string_view>

namespace qvl {

std::string utf8_from_utf16(std::u16string_view text);

// Bytes that are not UTF-8 become U+FFFD.
std::u16string utf16_from_utf8(std::string_view text);

}  // namespace qvl
