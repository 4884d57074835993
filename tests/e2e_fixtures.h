// Small modules shared by the end-to-end tests.
#pragma once

#include <cstdint>
#include <vector>

#include "module_builder.h"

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

}  // namespace qvl::testing
