#include "protracker/header.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "io/byte_order.h"
#include "protracker/signature.h"

namespace qvl {
namespace {

// A word of 2-byte units as bytes. Doubling in 32 bits keeps samples of
// 64 KiB and more whole.
std::uint32_t decode_word_bytes(const std::uint8_t* word) { return 2U * decode_be16(word); }

void encode_word_bytes(std::uint8_t* word, std::uint32_t bytes) {
  encode_be16(word, static_cast<std::uint16_t>(bytes / 2));
}

}  // namespace

SampleHeader decode_sample_header(const std::uint8_t* bytes, unsigned loop_start_unit) {
  SampleHeader sample;
  std::memcpy(sample.name.data(), bytes, kSampleNameSize);
  sample.length = decode_word_bytes(bytes + kSampleLengthOffset);
  sample.finetune = bytes[kSampleFinetuneOffset];
  sample.volume = bytes[kSampleVolumeOffset];
  sample.loop_start = loop_start_unit * decode_be16(bytes + kSampleLoopStartOffset);
  sample.loop_length = decode_word_bytes(bytes + kSampleLoopLengthOffset);
  return sample;
}

void encode_sample_header(const SampleHeader& sample, std::uint8_t* bytes,
                          unsigned loop_start_unit) {
  std::memcpy(bytes, sample.name.data(), kSampleNameSize);
  encode_word_bytes(bytes + kSampleLengthOffset, sample.length);
  bytes[kSampleFinetuneOffset] = sample.finetune;
  bytes[kSampleVolumeOffset] = sample.volume;
  encode_be16(bytes + kSampleLoopStartOffset,
              static_cast<std::uint16_t>(sample.loop_start / loop_start_unit));
  encode_word_bytes(bytes + kSampleLoopLengthOffset, sample.loop_length);
}

bool read_source_header(InputStream& input, SourceHeader& header) {
  std::array<std::uint8_t, kSourceHeaderSize> bytes{};
  if (input.read(bytes) != bytes.size()) {
    return false;
  }
  decode_source_header(bytes, header);
  input.skip(header.layout.pattern_offset - kSourceHeaderSize);
  return true;
}

void decode_source_header(std::span<const std::uint8_t, kSourceHeaderSize> stored,
                          SourceHeader& header) {
  header = SourceHeader{};
  std::copy_n(stored.begin() + kSignatureOffset, kSignatureSize, header.signature.begin());
  header.layout = classify_signature(header.signature).layout;
  std::array<std::uint8_t, kSourceHeaderSize> bytes{};
  std::copy(stored.begin(), stored.end(), bytes.begin());
  if (header.layout.swapped_start) {
    swap_word_bytes(bytes);
  }
  std::memcpy(header.title.data(), bytes.data(), kTitleSize);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    header.samples[i] =
        decode_sample_header(bytes.data() + kSampleHeadersOffset + i * kSampleHeaderSize);
  }
  header.song_length = bytes[kSongLengthOffset];
  header.restart = bytes[kRestartOffset];
  std::copy_n(bytes.begin() + kOrderTableOffset, kOrderCount, header.orders.begin());
}

void encode_source_header(const SourceHeader& header,
                          std::span<std::uint8_t, kSourceHeaderSize> out) {
  std::memcpy(out.data(), header.title.data(), kTitleSize);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    encode_sample_header(header.samples[i],
                         out.data() + kSampleHeadersOffset + i * kSampleHeaderSize);
  }
  out[kSongLengthOffset] = header.song_length;
  out[kRestartOffset] = header.restart;
  std::copy(header.orders.begin(), header.orders.end(), out.begin() + kOrderTableOffset);
  std::copy(header.signature.begin(), header.signature.end(), out.begin() + kSignatureOffset);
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

std::uint8_t find_highest_pattern(const std::array<std::uint8_t, kOrderCount>& orders,
                                  std::uint8_t song_length) {
  const auto played = std::span(orders).first(played_positions(song_length));
  return played.empty() ? 0 : *std::max_element(played.begin(), played.end());
}

std::uint8_t find_highest_stored_pattern(const std::array<std::uint8_t, kOrderCount>& orders) {
  return *std::max_element(orders.begin(), orders.end());
}

std::uint64_t total_sample_length(const SourceHeader& header) {
  return std::accumulate(header.samples.begin(), header.samples.end(), std::uint64_t{0},
                         [](std::uint64_t total, const SampleHeader& sample) {
                           return total + sample.unheard + sample.length;
                         });
}

std::uint8_t choose_highest_pattern(const SourceHeader& header,
                                    std::optional<std::uint64_t> source_size) {
  const std::uint8_t played = find_highest_pattern(header.orders, header.song_length);
  if (source_size.has_value()) {
    if (*source_size == module_size(header.layout, played, total_sample_length(header))) {
      return played;
    }
  }
  return find_highest_stored_pattern(header.orders);
}

}  // namespace qvl
