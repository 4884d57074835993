// The POSIX half of console.h.
#include "io/console.h"

namespace qvl {

void write_report_text(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace qvl
