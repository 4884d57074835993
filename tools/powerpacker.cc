#include "powerpacker.h"

#include <algorithm>

namespace qvl::build {
namespace {

// The mark, then the offset widths of PowerPacker's usual efficiency,
// which a literal-only stream never uses.
constexpr std::uint8_t kMarkAndWidths[] = {'P', 'P', '2', '0', 9, 10, 12, 13};

// Bits in the order the decruncher reads them.
class BitsAsRead {
 public:
  void put(unsigned value, unsigned width) {
    for (unsigned bit = width; bit-- > 0;) {
      bits_.push_back(static_cast<std::uint8_t>((value >> bit) & 1U));
    }
  }

  // The crunched longwords: padded at the front of the reading (the end of
  // the stream) to whole longwords, and laid out from the end backwards.
  std::vector<std::uint8_t> laid_out(unsigned& padding) const {
    const std::size_t size = (bits_.size() + 31) / 32 * 4;
    padding = static_cast<unsigned>(size * 8 - bits_.size());
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < bits_.size(); ++i) {
      const std::size_t position = padding + i;
      bytes[size - 1 - position / 8] |= static_cast<std::uint8_t>(bits_[i] << (position % 8));
    }
    return bytes;
  }

 private:
  std::vector<std::uint8_t> bits_;
};

}  // namespace

std::vector<std::uint8_t> powerpack_literally(std::span<const std::uint8_t> bytes) {
  BitsAsRead bits;
  bits.put(0, 1);  // a literal run
  for (std::size_t left = bytes.size() - 1;;) {
    const auto part = static_cast<unsigned>(std::min<std::size_t>(left, 3));
    bits.put(part, 2);
    left -= part;
    if (part < 3) {
      break;
    }
  }
  for (std::size_t i = bytes.size(); i-- > 0;) {
    bits.put(bytes[i], 8);
  }
  unsigned padding = 0;
  const std::vector<std::uint8_t> crunched = bits.laid_out(padding);

  // Written by position: g++ 12 at -O3 warns falsely about vector::insert.
  const std::size_t size = bytes.size();
  std::vector<std::uint8_t> stream(sizeof kMarkAndWidths + crunched.size() + 4);
  auto out = std::copy(std::begin(kMarkAndWidths), std::end(kMarkAndWidths), stream.begin());
  out = std::copy(crunched.begin(), crunched.end(), out);
  out[0] = static_cast<std::uint8_t>(size >> 16);
  out[1] = static_cast<std::uint8_t>(size >> 8);
  out[2] = static_cast<std::uint8_t>(size);
  out[3] = static_cast<std::uint8_t>(padding);
  return stream;
}

}  // namespace qvl::build
