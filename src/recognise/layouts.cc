#include "recognise/layouts.h"

#include <iterator>

#include "io/byte_order.h"
#include "protracker/header.h"
#include "protracker/layout.h"

namespace qvl {
namespace {

// StarTrekker Packer: the title, 31 sample entries of 8 bytes (length,
// finetune, volume, loop start, loop length), the order list's size in
// bytes (4 a position), 128 pattern offsets of 4 bytes, the sample data's
// offset, then the packed patterns.
constexpr std::size_t kStarPackSamples = kTitleSize;
constexpr std::size_t kStarPackSampleSize = 8;
constexpr std::size_t kStarPackListSize = kStarPackSamples + kSampleCount * kStarPackSampleSize;
constexpr std::size_t kStarPackOffsets = kStarPackListSize + 4;  // and 2 bytes that are 0
constexpr std::size_t kStarPackSampleData = kStarPackOffsets + kOrderCount * 4;
constexpr std::size_t kStarPackPatterns = kStarPackSampleData + 4;

static_assert(kStarPackListSize == 268 && kStarPackOffsets == 272 && kStarPackPatterns == 788);

bool is_startrekker_packer(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  if (front.size() < kStarPackPatterns) {
    return false;
  }
  const std::uint8_t* bytes = front.data();
  const std::uint16_t list_size = decode_be16(bytes + kStarPackListSize);
  const std::size_t positions = list_size / 4U;
  if (list_size % 4 != 0 || positions == 0 || positions >= kOrderCount) {
    return false;
  }
  bool some_bytes = false;
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const std::uint8_t* entry = bytes + kStarPackSamples + i * kStarPackSampleSize;
    const std::uint32_t length = 2U * decode_be16(entry);
    const std::uint32_t loop_end = 2U * (decode_be16(entry + 4) + decode_be16(entry + 6));
    if (entry[2] > kHighestFinetune || entry[3] > kHighestVolume || loop_end > length + 2) {
      return false;
    }
    some_bytes = some_bytes || length != 0;
  }
  const std::uint32_t sample_data = decode_be32(bytes + kStarPackSampleData);
  if (!some_bytes || sample_data < kStarPackPatterns || sample_data > file_size) {
    return false;
  }
  // The played positions' patterns lie before the sample data, and no
  // position behind them has one.
  for (std::size_t i = 0; i < kOrderCount; ++i) {
    const std::uint32_t offset = decode_be32(bytes + kStarPackOffsets + 4 * i);
    if (i < positions ? offset > sample_data : offset != 0) {
      return false;
    }
  }
  return true;
}

struct NamedLayout {
  const char* name;
  bool (*matches)(std::span<const std::uint8_t> front, std::uint64_t file_size);
};

constexpr NamedLayout kLayouts[] = {
    {"a StarTrekker Packer module", is_startrekker_packer},
};

}  // namespace

const char* find_named_layout(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  for (const NamedLayout& layout : kLayouts) {
    if (layout.matches(front, file_size)) {
      return layout.name;
    }
  }
  return nullptr;
}

}  // namespace qvl
