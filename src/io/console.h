// Writing the report's text to its stream. On a Windows console the text
// goes in UTF-16, so that names show as the user typed them whatever the
// console's code page; redirected to a file or a pipe it stays UTF-8, with
// CRLF line ends (console_windows.cc). Elsewhere the bytes go as they are
// (console_posix.cc).
#pragma once

#include <cstdio>
#include <string_view>

namespace qvl {

void write_report_text(std::FILE* out, std::string_view text);

}  // namespace qvl
