#include "largest_module.h"

#include "protracker/periods.h"

namespace qvl::build {

ModuleSpec largest_module() {
  ModuleSpec spec;
  spec.title = "largest module";
  std::uint32_t noise = 12345;
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    ModuleSample& sample = spec.samples[i];
    sample.name = "sample " + std::to_string(i + 1);
    std::vector<std::uint8_t> data(65534);
    for (auto& byte : data) {
      noise = noise * 1103515245U + 12345U;
      byte = static_cast<std::uint8_t>(noise >> 16);
    }
    set_sample_data(sample, std::move(data));
    if (i % 2 == 1) {
      set_loop(sample, 1000, 65534 - 1000);
    }
  }
  for (unsigned p = 0; p < 256; ++p) {
    Pattern pattern{};
    for (unsigned cell = 0; cell < kCellsPerPattern; ++cell) {
      const unsigned n = p * 7 + cell;
      put_cell(pattern, cell / 4, cell % 4,
               encode_cell(PeriodTable[n % kNoteCount], static_cast<std::uint8_t>(1 + n % 31),
                           static_cast<std::uint8_t>(n % 16), static_cast<std::uint8_t>(n)));
    }
    spec.patterns.push_back(pattern);
  }
  spec.song_length = 128;
  for (std::size_t i = 0; i < kOrderCount; ++i) {
    spec.orders[i] = static_cast<std::uint8_t>(i * 2);
  }
  spec.orders[127] = 255;
  return spec;
}

}  // namespace qvl::build
