// libFuzzer target: converts a module from memory to memory and checks what
// can be checked of any target: its length is what its own sample table and
// pattern count say, every sample starts where its record says, note numbers
// are 0 to 36, loop flags 0 or 1, and the same input always gives the same
// bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frontend/convert.h"
#include "io/byte_order.h"
#include "target_module/target_layout.h"

namespace {

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

qvl::Outcome convert(const std::uint8_t* data, std::size_t size,
                     std::vector<std::uint8_t>& target) {
  qvl::InputStream input{std::span(data, size)};
  qvl::OutputStream output(target);
  qvl::Report silent(nullptr);
  const qvl::Conversion conversion = qvl::convert_module(input, output, size, silent);
  require(output.flush(), "memory output never fails");
  return conversion.outcome;
}

void check_target(const std::vector<std::uint8_t>& target) {
  using namespace qvl;
  require(target.size() >= kTargetHeaderSize, "a whole header");
  const std::uint8_t* t = target.data();
  require(t[kSampleTableSize] <= kOrderCount, "song length at most 128");
  const unsigned highest = t[kSampleTableSize + 1];
  const std::size_t orders = kSampleTableSize + kSongInfoSize;
  for (std::size_t i = 0; i < kOrderFillerSize; ++i) {
    require(t[orders + kOrderCount + i] == t[orders + i], "filler repeats the order table");
  }

  const std::size_t patterns_end = kTargetHeaderSize + kPatternSize * (highest + 1);
  require(target.size() >= patterns_end, "the whole pattern block");
  for (std::size_t cell = kTargetHeaderSize; cell < patterns_end; cell += kCellSize) {
    require(t[cell] <= 36, "note numbers 0 to 36");
  }

  std::uint64_t offset = patterns_end;
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const std::uint8_t* record = t + i * kSampleRecordSize;
    const unsigned last_index = decode_le16(record + 2);
    const unsigned loop_flag = decode_le16(record + 8);
    require(loop_flag <= 1, "loop flag 0 or 1");
    const unsigned stored = last_index == 0 ? 0 : last_index + 1;
    const std::uint64_t alignment = (kParagraphSize - offset % kParagraphSize) % kParagraphSize;
    for (std::uint64_t k = 0; k < alignment; ++k) {
      require(t[offset + k] == 0, "alignment bytes are zero");
    }
    offset += alignment;
    require(decode_le16(record) == ((offset / kParagraphSize) & 0xFFFF),
            "start paragraph matches the sample's position");
    offset += stored;
    require(offset <= target.size(), "samples within the file");
  }
  require(offset == target.size(), "length matches the sample table");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> first;
  if (convert(data, size, first) != qvl::Outcome::converted) {
    return 0;
  }
  check_target(first);
  std::vector<std::uint8_t> second;
  convert(data, size, second);
  require(first == second, "the same input gives the same target");
  return 0;
}
