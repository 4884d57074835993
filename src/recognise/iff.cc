#include "recognise/iff.h"

#include <algorithm>
#include <string_view>

#include "io/byte_order.h"

namespace qvl {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t kIdSize = 4;
constexpr std::size_t kChunkHeaderSize = kIdSize + 4;  // the id, then the size longword
constexpr std::size_t kFormTypeOffset = kChunkHeaderSize;
constexpr std::size_t kFirstChunkOffset = kFormTypeOffset + kIdSize;

bool holds_id(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view id) {
  return bytes.size() >= offset + kIdSize &&
         std::equal(id.begin(), id.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

}  // namespace

std::optional<ByteRange> find_module_chunk(std::span<const std::uint8_t> front,
                                           std::uint64_t file_size) {
  if (!holds_id(front, 0, "FORM"sv) || !holds_id(front, kFormTypeOffset, "MODL"sv)) {
    return std::nullopt;
  }
  std::uint64_t at = kFirstChunkOffset;
  std::uint64_t counted_before = kIdSize;  // the form type, in the first chunk's size
  while (at + kChunkHeaderSize <= front.size()) {
    const auto offset = static_cast<std::size_t>(at);
    const std::uint64_t declared = decode_be32(front.data() + offset + kIdSize);
    if (declared < kChunkHeaderSize + counted_before) {
      return std::nullopt;  // a damaged chunk header: no chunk behind it can be found
    }
    const std::uint64_t data_start = at + kChunkHeaderSize;
    const std::uint64_t data_size = declared - kChunkHeaderSize - counted_before;
    if (holds_id(front, offset, "PTDT"sv)) {
      return ByteRange{data_start, std::min(data_size, file_size - data_start)};
    }
    at = data_start + data_size;
    counted_before = 0;
  }
  return std::nullopt;
}

}  // namespace qvl
