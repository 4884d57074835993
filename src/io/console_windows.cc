// The Windows half of console.h.
#include <io.h>
#include <windows.h>

#include <string>

#include "io/console.h"
#include "io/wide_text.h"

namespace qvl {

void write_report_text(std::FILE* out, std::string_view text) {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(out)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
    // A file or a pipe: the stream is in text mode and ends lines in CRLF.
    std::fwrite(text.data(), 1, text.size(), out);
    return;
  }
  std::u16string wide;
  for (const char16_t unit : utf16_from_utf8(text)) {
    if (unit == u'\n') {
      wide += u'\r';
    }
    wide += unit;
  }
  const std::wstring units(wide.begin(), wide.end());
  std::fflush(out);
  DWORD written = 0;
  ::WriteConsoleW(handle, units.data(), static_cast<DWORD>(units.size()), &written, nullptr);
}

}  // namespace qvl
