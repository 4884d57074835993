// Why a call to the operating system failed, in the system's own words, for
// the line that follows a message such as "Can't open %s!". An error is the
// number that the failed call left: errno on POSIX (and in the browser
// build, whose file system is emscripten's), the system's error code on
// Windows (GetLastError(), or the C runtime's _doserrno behind errno). 0
// stands for no error of the system: a refusal of the program's own.
#pragma once

#include <string>

namespace qvl {

// The C library's text for a POSIX error (strerror), the system's message
// for a Windows error code (FormatMessageW) in UTF-8 on one line; the
// report shows it in the console's encoding.
std::string system_reason(int error);

}  // namespace qvl
