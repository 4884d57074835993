#include "io/report.h"

#include <array>
#include <cstdarg>

#include "io/console.h"
#include "io/system_reason.h"
#include "io/wide_text.h"

namespace qvl {

void Report::say(const char* format, ...) {
  if (out_ == nullptr && kept_ == nullptr) {
    return;
  }
  // Formatted once into room on the stack, which holds any line of the
  // report but one naming a long path; such a line is formatted again into
  // room of its length.
  std::array<char, 256> line;
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(line.data(), line.size(), format, args);
  va_end(args);
  std::string text;
  if (length > 0 && static_cast<std::size_t>(length) < line.size()) {
    text.assign(line.data(), static_cast<std::size_t>(length));
  } else if (length > 0) {
    text.resize(static_cast<std::size_t>(length));
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  }
  va_end(again);
  if (kept_ != nullptr) {
    *kept_ += text;
    return;
  }
  if (length > 0) {
    write_report_text(out_, text);
  }
  // Each line goes out when it is complete, also into a pipe or a file, so
  // that a reader follows the run and a run ended by a signal keeps what it
  // said. A failed write (a reader that went away) changes nothing.
  if (text.ends_with('\n')) {
    std::fflush(out_);
  }
}

void Report::say_reason(int error) {
  if (error != 0) {
    say("%s\n", shown_name(system_reason(error)).c_str());
  }
}

std::string printable_text(const char* text, std::size_t max_length) {
  std::string shown;
  for (std::size_t i = 0; i < max_length && text[i] != '\0'; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    shown += is_control_character(byte) ? '?' : text[i];
  }
  return shown;
}

std::string shown_name(std::string_view name) {
  std::string shown;
  for (std::size_t i = 0; i < name.size();) {
    const Utf8Character character = decode_utf8(name, i);
    if (character.length == 0 || is_surrogate(character.code)) {
      shown += '?';  // a byte of no valid character
      ++i;
      continue;
    }
    if (is_control_character(character.code)) {
      shown += '?';
    } else {
      shown += name.substr(i, character.length);
    }
    i += character.length;
  }
  return shown;
}

}  // namespace qvl
