// The parts of file.h that both halves share.
#include "io/file.h"

namespace qvl {

bool read_all(int fd, std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t kChunk = 128 * 1024;
  for (;;) {
    const std::size_t used = bytes.size();
    bytes.resize(used + kChunk);
    const IoResult got = read_some(fd, std::span(bytes).subspan(used));
    bytes.resize(used + got.count);
    if (got.error != 0) {
      return false;
    }
    if (got.count == 0) {
      return true;
    }
  }
}

}  // namespace qvl
