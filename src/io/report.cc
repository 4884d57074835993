#include "io/report.h"

#include <cstdarg>
#include <cstring>

namespace qvl {

void Report::say(const char* format, ...) {
  if (out_ == nullptr) {
    return;
  }
  std::va_list args;
  va_start(args, format);
  std::vfprintf(out_, format, args);
  va_end(args);
  // Each line goes out when it is complete, also into a pipe or a file, so
  // that a reader follows the run and a run ended by a signal keeps what it
  // said. A failed write (a reader that went away) changes nothing.
  const std::size_t length = std::strlen(format);
  if (length != 0 && format[length - 1] == '\n') {
    std::fflush(out_);
  }
}

std::string printable_text(const char* text, std::size_t max_length) {
  std::string shown;
  for (std::size_t i = 0; i < max_length && text[i] != '\0'; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool control = byte < 0x20 || (byte >= 0x7F && byte <= 0x9F);
    shown += control ? '?' : text[i];
  }
  return shown;
}

}  // namespace qvl
