#include "source_module/source_header.h"

#include <algorithm>
#include <cstring>

#include "io/byte_order.h"

namespace qvl {
namespace {

// A word of 2-byte units as bytes. Doubling in 32 bits keeps samples of
// 64 KiB and more whole.
std::uint32_t word_bytes(const std::uint8_t* word) { return 2U * decode_be16(word); }

SampleHeader parse_sample_header(const std::uint8_t* bytes) {
  SampleHeader sample;
  std::memcpy(sample.name.data(), bytes, kSampleNameSize);
  sample.length = word_bytes(bytes + kSampleLengthOffset);
  sample.finetune = bytes[kSampleFinetuneOffset];
  sample.volume = bytes[kSampleVolumeOffset];
  sample.loop_start = word_bytes(bytes + kSampleLoopStartOffset);
  sample.loop_length = word_bytes(bytes + kSampleLoopLengthOffset);
  return sample;
}

}  // namespace

bool read_source_header(InputStream& input, SourceHeader& header) {
  std::array<std::uint8_t, kSourceHeaderSize> bytes{};
  if (input.read(bytes) != bytes.size()) {
    return false;
  }
  header = SourceHeader{};
  std::memcpy(header.title.data(), bytes.data(), kTitleSize);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    header.samples[i] =
        parse_sample_header(bytes.data() + kSampleHeadersOffset + i * kSampleHeaderSize);
  }
  header.song_length = bytes[kSongLengthOffset];
  std::copy_n(bytes.begin() + kOrderTableOffset, kOrderCount, header.orders.begin());
  std::copy_n(bytes.begin() + kSignatureOffset, kSignatureSize, header.signature.begin());
  return true;
}

void report_source_header(Report& report, const SourceHeader& header) {
  report.say("Processing song %s\n", printable_text(header.title.data(), kTitleSize).c_str());
  report.say("Song includes following samples:\n");
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const auto& name = header.samples[i].name;
    if (name[0] != '\0') {
      report.say("%d: %s\n", static_cast<int>(i + 1),
                 printable_text(name.data(), kSampleNameSize).c_str());
    }
  }
  report.say("\n");
}

std::uint8_t song_positions(const SourceHeader& header) {
  return static_cast<std::uint8_t>(std::min<std::size_t>(header.song_length, kOrderCount));
}

std::uint8_t find_highest_pattern(const std::array<std::uint8_t, kOrderCount>& orders,
                                  std::uint8_t song_length) {
  const std::size_t positions = std::min<std::size_t>(song_length, kOrderCount);
  std::uint8_t highest = 0;
  for (std::size_t i = 0; i < positions; ++i) {
    highest = std::max(highest, orders[i]);
  }
  return highest;
}

std::uint8_t find_highest_stored_pattern(const std::array<std::uint8_t, kOrderCount>& orders) {
  return *std::max_element(orders.begin(), orders.end());
}

std::uint64_t total_sample_length(const SourceHeader& header) {
  std::uint64_t total = 0;
  for (const auto& sample : header.samples) {
    total += sample.length;
  }
  return total;
}

std::uint8_t choose_highest_pattern(const SourceHeader& header,
                                    std::optional<std::uint64_t> source_size) {
  const std::uint8_t played = find_highest_pattern(header.orders, song_positions(header));
  if (source_size.has_value()) {
    const std::uint64_t exact_size =
        kSourceHeaderSize + kPatternSize * (played + 1ULL) + total_sample_length(header);
    if (*source_size == exact_size) {
      return played;
    }
  }
  return find_highest_stored_pattern(header.orders);
}

}  // namespace qvl
