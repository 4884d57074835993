// Small modules shared by the end-to-end tests.
#pragma once

#include <cstdint>
#include <vector>

#include "module_builder.h"
#include "protracker/periods.h"

namespace qvl::testing {

// Two short samples (one looping) and one pattern with one note:
//   sample 1 "one-shot": bytes 10, 20, 30, 40, no loop
//   sample 2 "loop":     bytes 1 to 8, looping over bytes 2 to 5
//   pattern 0, row 0, channel 0: period 856, sample 1, effect C, parameter 0x20
inline build::ModuleSpec tiny_song() {
  build::ModuleSpec spec;
  spec.title = "tiny";
  build::set_sample_data(spec.samples[0], {10, 20, 30, 40});
  spec.samples[0].name = "one-shot";
  build::set_sample_data(spec.samples[1], {1, 2, 3, 4, 5, 6, 7, 8});
  build::set_loop(spec.samples[1], 2, 4);
  spec.samples[1].name = "loop";
  spec.samples[1].volume = 33;
  spec.samples[1].finetune = 0x0F;
  build::Pattern pattern{};
  build::put_cell(pattern, 0, 0, build::encode_cell(856, 1, 0xC, 0x20));
  spec.patterns = {pattern};
  return spec;
}

// What qvlconv reports of tiny_song() between the banner and its phases.
inline constexpr const char* kTinySongReport =
    "Processing song tiny\n"
    "Song includes following samples:\n"
    "1: one-shot\n"
    "2: loop\n"
    "\n";

// Three patterns full of notes and six samples: one-shot, looping, looping
// with bytes behind the loop, a loop past the sample's end, and empty ones.
inline build::ModuleSpec sweep_song() {
  build::ModuleSpec spec;
  spec.title = "sweep";
  const auto data = [](std::size_t count, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
      bytes[i] = static_cast<std::uint8_t>(seed + 31 * i + (i >> 3));
    }
    return bytes;
  };
  build::set_sample_data(spec.samples[0], data(100, 1));
  build::set_sample_data(spec.samples[1], data(64, 2));
  build::set_loop(spec.samples[1], 0, 64);
  build::set_sample_data(spec.samples[2], data(80, 3));
  build::set_loop(spec.samples[2], 20, 30);
  build::set_sample_data(spec.samples[3], data(30, 4));
  build::set_sample_data(spec.samples[4], data(20, 5));
  build::set_loop(spec.samples[4], 10, 40);
  build::set_sample_data(spec.samples[6], data(46, 6));
  for (unsigned p = 0; p < 3; ++p) {
    build::Pattern pattern{};
    for (unsigned cell = 0; cell < 256; ++cell) {
      const unsigned n = p * 256 + cell;
      build::put_cell(
          pattern, cell / 4, cell % 4,
          build::encode_cell(PeriodTable[n % 36], static_cast<std::uint8_t>(1 + n % 7),
                             static_cast<std::uint8_t>(n % 16), static_cast<std::uint8_t>(n * 13)));
    }
    spec.patterns.push_back(pattern);
  }
  spec.song_length = 3;
  spec.orders = {0, 2, 1};
  return spec;
}

}  // namespace qvl::testing
