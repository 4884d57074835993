// The console report. Every message of a run, warnings and errors included,
// goes to one stdio stream, line by line; a Report without a stream says
// nothing, which is what the seed maker wants, and one over a string keeps
// its text for the caller to look at (the fuzzer).
//
// Whatever a report shows that did not come from the program itself, a
// module's text or a file name, is made safe for a terminal first: a
// control character shows as '?', so that neither a module nor a name can
// send escape sequences to the console.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Formats are checked against the printf that the program links: on
// Windows that is mingw-w64's own, which knows %zu, rather than Microsoft's.
#if defined(__MINGW32__)
#define QVL_PRINTF_FORMAT gnu_printf
#else
#define QVL_PRINTF_FORMAT printf
#endif

namespace qvl {

class Report {
 public:
  explicit Report(std::FILE* out) : out_(out) {}
  explicit Report(std::string& kept) : kept_(&kept) {}

  void say(const char* format, ...) __attribute__((format(QVL_PRINTF_FORMAT, 2, 3)));
  // The system's reason for a failed call (system_reason.h), on a line of
  // its own behind the message that names what failed; nothing for 0.
  void say_reason(int error);

 private:
  std::FILE* out_ = nullptr;
  std::string* kept_ = nullptr;
};

// The control characters: C0 (U+0001 to U+001F), DEL and C1 (U+0080 to
// U+009F). Terminals act on them instead of showing them.
constexpr bool is_control_character(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// Text from a module, which is Latin-1, made safe: control bytes (0x01 to
// 0x1F and 0x7F to 0x9F) become '?'. Stops at the first zero byte.
std::string printable_text(const char* text, std::size_t max_length);

// A file name, which is UTF-8 (as the system gives it, and as the Windows
// build hands its names over), made safe: every character shows as it is
// but a control character, which becomes one '?'; so does each byte that is
// not part of a valid UTF-8 character (a Latin-1 name's accented letters, an
// encoded surrogate half), one '?' a byte.
std::string shown_name(std::string_view name);

}  // namespace qvl
