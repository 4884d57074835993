#include "packers/packed_bytes.h"

#include "io/byte_order.h"

namespace qvl {

SampleHeader decode_packed_sample(const std::uint8_t* bytes) {
  SampleHeader sample;
  sample.length = 2U * decode_be16(bytes);
  sample.finetune = bytes[2];
  sample.volume = bytes[3];
  sample.loop_start = 2U * decode_be16(bytes + 4);
  const std::uint16_t loop_words = decode_be16(bytes + 6);
  sample.loop_length = 2U * (loop_words == 0 ? 1U : loop_words);
  return sample;
}

bool is_plausible_sample(const SampleHeader& sample) {
  return sample.finetune <= kHighestFinetune && sample.volume <= kHighestVolume &&
         sample.loop_start <= sample.length;
}

bool copy_sample_data(std::span<const std::uint8_t> file, std::uint64_t offset, RebuiltModule& module) {
  const std::uint64_t size = total_sample_length(module.header);
  if (!packed::has_bytes(file, offset, size)) {
    return false;
  }
  const auto from = file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
  module.sample_data.assign(from.begin(), from.end());
  return true;
}

bool packed::assemble_with_samples(RebuiltModule& rebuilt, Bytes file, std::size_t samples_at,
                                   std::vector<std::uint8_t>& module) {
  if (!copy_sample_data(file, samples_at, rebuilt)) {
    return false;
  }
  module = assemble_module(rebuilt);
  return true;
}

}  // namespace qvl
