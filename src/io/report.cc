#include "io/report.h"

#include <cstdarg>

#include "io/console.h"

namespace qvl {

void Report::say(const char* format, ...) {
  if (out_ == nullptr) {
    return;
  }
  std::va_list args;
  va_start(args, format);
  std::va_list measuring;
  va_copy(measuring, args);
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  if (length > 0) {
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    write_report_text(out_, text);
  }
  va_end(args);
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
