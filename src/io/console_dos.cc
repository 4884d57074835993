// The DOS half of console.h: lines end in CRLF, on the console and in a
// redirected file alike, as DOS programs write them.
#include <string>

#include "io/console.h"

namespace qvl {

void write_report_text(std::FILE* out, std::string_view text) {
  std::string lines;
  for (const char c : text) {
    if (c == '\n') {
      lines += '\r';
    }
    lines += c;
  }
  std::fwrite(lines.data(), 1, lines.size(), out);
}

}  // namespace qvl
