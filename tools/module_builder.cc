#include "module_builder.h"

#include <algorithm>
#include <fstream>

#include "io/byte_order.h"
#include "protracker/soundtracker.h"

namespace qvl::build {

void set_sample_data(ModuleSample& sample, std::vector<std::uint8_t> data) {
  sample.length_words = static_cast<std::uint16_t>(data.size() / 2);
  sample.data = std::move(data);
}

void set_loop(ModuleSample& sample, std::uint32_t start_bytes, std::uint32_t length_bytes) {
  sample.loop_start_words = static_cast<std::uint16_t>(start_bytes / 2);
  sample.loop_length_words = static_cast<std::uint16_t>(length_bytes / 2);
}

void set_byte_loop(ModuleSample& sample, std::uint16_t start_bytes, std::uint32_t length_bytes) {
  sample.loop_start_words = start_bytes;
  sample.loop_length_words = static_cast<std::uint16_t>(length_bytes / 2);
}

void put_cell(Pattern& pattern, unsigned row, unsigned channel,
              const std::array<std::uint8_t, kCellSize>& cell) {
  std::copy(cell.begin(), cell.end(), pattern.begin() + (row * 4 + channel) * kCellSize);
}

namespace {

// Copies text into a zero-filled field, as many bytes as fit, NULs included.
template <std::size_t Size>
void put_text(std::array<char, Size>& field, const std::string& text) {
  std::copy_n(text.begin(), std::min(text.size(), Size - 1), field.begin());
}

}  // namespace

std::vector<std::uint8_t> build_module(const ModuleSpec& spec) {
  SourceHeader header;
  put_text(header.title, spec.title);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const ModuleSample& from = spec.samples[i];
    SampleHeader& sample = header.samples[i];
    put_text(sample.name, from.name);
    sample.length = 2U * from.length_words;
    sample.finetune = from.finetune;
    sample.volume = from.volume;
    sample.loop_start = (spec.fifteen_samples ? 1U : 2U) * from.loop_start_words;
    sample.loop_length = 2U * from.loop_length_words;
  }
  header.song_length = spec.song_length;
  header.restart = spec.restart;
  header.orders = spec.orders;
  std::copy_n(spec.signature.begin(), std::min(spec.signature.size(), kSignatureSize),
              header.signature.begin());

  std::vector<std::uint8_t> out;
  std::size_t sample_count = kSampleCount;
  if (spec.fifteen_samples) {
    header.restart = spec.tempo;
    out.resize(kSoundtrackerHeaderSize);
    encode_soundtracker_header(header, std::span(out).first<kSoundtrackerHeaderSize>());
    sample_count = kSoundtrackerSampleCount;
  } else {
    out.resize(kSourceHeaderSize);
    encode_source_header(header, std::span(out).first<kSourceHeaderSize>());
  }
  if (spec.swapped_start) {
    swap_word_bytes(out);
  }
  out.insert(out.end(), spec.extra_header.begin(), spec.extra_header.end());
  const std::size_t row_size = std::min(spec.channels, kChannelCount) * kCellSize;
  for (const Pattern& pattern : spec.patterns) {
    const std::size_t start = out.size();
    for (std::size_t row = 0; row < kRowCount; ++row) {
      const auto* cells = pattern.data() + row * kChannelCount * kCellSize;
      out.insert(out.end(), cells, cells + row_size);
    }
    if (spec.swapped_start && &pattern == &spec.patterns.front()) {
      swap_word_bytes(std::span(out).subspan(start));
    }
  }
  for (std::size_t i = 0; i < sample_count; ++i) {
    out.insert(out.end(), spec.samples[i].data.begin(), spec.samples[i].data.end());
  }
  return out;
}

SampleHeader sample(std::uint32_t length, std::uint32_t loop_start, std::uint32_t loop_length) {
  SampleHeader header;
  header.length = length;
  header.loop_start = loop_start;
  header.loop_length = loop_length;
  return header;
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  file.close();
  return static_cast<bool>(file);
}

}  // namespace qvl::build
