#include "module_builder.h"

#include <algorithm>
#include <fstream>

#include "io/byte_order.h"

namespace qvl::build {
namespace {

void put_text(std::vector<std::uint8_t>& out, const std::string& text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
  }
}

void put_be16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  std::uint8_t bytes[2];
  encode_be16(bytes, value);
  out.insert(out.end(), bytes, bytes + 2);
}

}  // namespace

void set_sample_data(ModuleSample& sample, std::vector<std::uint8_t> data) {
  sample.length_words = static_cast<std::uint16_t>(data.size() / 2);
  sample.data = std::move(data);
}

void set_loop(ModuleSample& sample, std::uint32_t start_bytes, std::uint32_t length_bytes) {
  sample.loop_start_words = static_cast<std::uint16_t>(start_bytes / 2);
  sample.loop_length_words = static_cast<std::uint16_t>(length_bytes / 2);
}

std::array<std::uint8_t, kCellSize> encode_cell(std::uint16_t period, std::uint8_t sample,
                                                std::uint8_t effect, std::uint8_t parameter) {
  return {static_cast<std::uint8_t>((sample & 0xF0) | ((period >> 8) & 0x0F)),
          static_cast<std::uint8_t>(period & 0xFF),
          static_cast<std::uint8_t>(((sample & 0x0F) << 4) | (effect & 0x0F)), parameter};
}

void put_cell(Pattern& pattern, unsigned row, unsigned channel,
              const std::array<std::uint8_t, kCellSize>& cell) {
  std::copy(cell.begin(), cell.end(), pattern.begin() + (row * 4 + channel) * kCellSize);
}

std::vector<std::uint8_t> build_module(const ModuleSpec& spec) {
  std::vector<std::uint8_t> out;
  put_text(out, spec.title, kTitleSize);
  for (const ModuleSample& sample : spec.samples) {
    put_text(out, sample.name, kSampleNameSize);
    put_be16(out, sample.length_words);
    out.push_back(sample.finetune);
    out.push_back(sample.volume);
    put_be16(out, sample.loop_start_words);
    put_be16(out, sample.loop_length_words);
  }
  out.push_back(spec.song_length);
  out.push_back(spec.restart);
  out.insert(out.end(), spec.orders.begin(), spec.orders.end());
  put_text(out, spec.signature, kSignatureSize);
  for (const Pattern& pattern : spec.patterns) {
    out.insert(out.end(), pattern.begin(), pattern.end());
  }
  for (const ModuleSample& sample : spec.samples) {
    out.insert(out.end(), sample.data.begin(), sample.data.end());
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
