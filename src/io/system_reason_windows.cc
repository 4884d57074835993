// The Windows half of system_reason.h: the system's message for the code,
// in the user's language, as its own programs show it.
#include <windows.h>

#include <string>

#include "io/system_reason.h"
#include "io/wide_text.h"

namespace qvl {

std::string system_reason(int error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) {
    return "Windows error " + std::to_string(error);
  }
  std::u16string message(text, text + length);
  ::LocalFree(text);
  // Some messages run over lines, and each ends in CRLF: one line of the
  // report.
  for (char16_t& unit : message) {
    if (unit == u'\r' || unit == u'\n') {
      unit = u' ';
    }
  }
  while (!message.empty() && message.back() == u' ') {
    message.pop_back();
  }
  return utf8_from_utf16(message);
}

}  // namespace qvl
