#include "packers/module_front.h"

#include <algorithm>
#include <cstring>

#include "protracker/layout.h"

namespace qvl {

void decode_module_front(std::span<const std::uint8_t> front, SourceHeader& header) {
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

bool is_plausible_module_sample(const SampleHeader& sample) {
  if (sample.finetune > kHighestFinetune || sample.volume > kHighestVolume) {
    return false;
  }
  if (sample.length == 0) {
    return sample.loop_start == 0 && sample.loop_length <= 2;
  }
  return sample.loop_length == 0 ||
         std::uint64_t{sample.loop_start} + sample.loop_length <= sample.length + 2U;
}

bool is_plausible_order_table(const SourceHeader& header, std::uint8_t last_length,
                              unsigned pattern_limit) {
  if (header.song_length == 0 || header.song_length > last_length) {
    return false;
  }
  for (std::size_t position = 0; position < kOrderCount; ++position) {
    const std::uint8_t pattern = header.orders[position];
    if (pattern >= pattern_limit || (position >= header.song_length && pattern != 0)) {
      return false;
    }
  }
  return true;
}

bool has_sample_data(const SourceHeader& header) { return total_sample_length(header) > 2; }

}  // namespace qvl
