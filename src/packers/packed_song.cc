#include "packers/packed_song.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qvl::packed {

SampleHeader decode_packed_sample(const std::uint8_t* record) {
  SampleHeader sample =
      word_sample(decode_be16(record), record[2], record[3], decode_be16(record + 4), 0);
  sample.loop_length = loop_bytes(decode_be16(record + 6));
  return sample;
}

bool is_plausible_sample(const SampleHeader& sample, LoopRule rule) {
  if (sample.finetune > kHighestFinetune || sample.volume > kHighestVolume) {
    return false;
  }
  const std::uint64_t loop_end = std::uint64_t{sample.loop_start} + sample.loop_length;
  switch (rule) {
    case LoopRule::none:
      return true;
    case LoopRule::starts_inside:
      return sample.loop_start <= sample.length;
    case LoopRule::inside:
      if (sample.length == 0) {
        return sample.loop_start == 0 && sample.loop_length <= 2;
      }
      return sample.loop_length == 0 || loop_end <= sample.length + 2U;
    case LoopRule::inside_of_bytes:
      return sample.length == 0 || loop_end <= sample.length + 2U;
  }
  return false;
}

bool has_sample_data(const SourceHeader& header) { return total_sample_length(header) > 2; }

void clear_samples_from(SourceHeader& header, std::size_t first) {
  for (std::size_t i = first; i < kSampleCount; ++i) {
    header.samples[i] = SampleHeader{};
    header.samples[i].loop_length = 2;
  }
}

void decode_module_front(Bytes front, SourceHeader& header) {
  header = SourceHeader{};
  std::memcpy(header.title.data(), front.data(), kTitleSize);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    header.samples[i] =
        decode_sample_header(front.data() + kSampleHeadersOffset + i * kSampleHeaderSize);
  }
  header.song_length = front[kSongLengthOffset];
  header.restart = front[kRestartOffset];
  std::copy_n(front.begin() + kOrderTableOffset, kOrderCount, header.orders.begin());
}

bool is_plausible_order_table(const SourceHeader& header, std::uint8_t last_length,
                              unsigned pattern_limit, std::size_t loose_entries) {
  if (header.song_length == 0 || header.song_length > last_length) {
    return false;
  }
  for (std::size_t position = 0; position < kOrderCount; ++position) {
    const std::uint8_t pattern = header.orders[position];
    if (pattern >= pattern_limit ||
        (position >= header.song_length + loose_entries && pattern != 0)) {
      return false;
    }
  }
  return true;
}

bool assemble_module(const RebuiltModule& rebuilt, std::vector<std::uint8_t>& module) {
  SourceHeader header = rebuilt.header;
  header.signature = {'M', '.', 'K', '.'};
  // The lengths as the header can write them: whole words, a word of
  // length each.
  for (const SampleHeader& sample : header.samples) {
    if (sample.length % 2 != 0 || sample.length > kLongestSampleLength) {
      return false;
    }
  }
  if (rebuilt.patterns.size() !=
          (find_highest_stored_pattern(header.orders) + 1U) * std::size_t{kPatternSize} ||
      rebuilt.sample_data.size() != total_sample_length(header)) {
    return false;
  }
  std::vector<std::uint8_t> bytes(kSourceHeaderSize);
  encode_source_header(header,
                       std::span<std::uint8_t, kSourceHeaderSize>(bytes.data(), kSourceHeaderSize));
  bytes.insert(bytes.end(), rebuilt.patterns.begin(), rebuilt.patterns.end());
  bytes.insert(bytes.end(), rebuilt.sample_data.begin(), rebuilt.sample_data.end());
  module = std::move(bytes);
  return true;
}

bool assemble_with_samples(RebuiltModule& rebuilt, Bytes source, std::uint64_t samples_at,
                           std::vector<std::uint8_t>& module, std::uint64_t silent_tail) {
  const std::uint64_t size = total_sample_length(rebuilt.header);
  if (silent_tail > size || !has_bytes(source, samples_at, size - silent_tail)) {
    return false;
  }
  const Bytes samples = source.subspan(static_cast<std::size_t>(samples_at)).first(
      std::min(static_cast<std::size_t>(size), source.size() - static_cast<std::size_t>(samples_at)));
  rebuilt.sample_data.assign(samples.begin(), samples.end());
  rebuilt.sample_data.resize(static_cast<std::size_t>(size));
  return assemble_module(rebuilt, module);
}

bool assemble_with_addressed_samples(RebuiltModule& rebuilt, Bytes source,
                                     std::span<const std::uint32_t> addresses,
                                     std::vector<std::uint8_t>& module) {
  rebuilt.sample_data.clear();
  for (std::size_t i = 0; i < addresses.size() && i < kSampleCount; ++i) {
    const std::uint32_t length = rebuilt.header.samples[i].length;
    if (!has_bytes(source, addresses[i], length)) {
      return false;
    }
    const auto from = source.begin() + addresses[i];
    rebuilt.sample_data.insert(rebuilt.sample_data.end(), from, from + length);
  }
  return assemble_module(rebuilt, module);
}

}  // namespace qvl::packed
