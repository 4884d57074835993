// libFuzzer target: converts a module from memory to memory and checks what
// can be checked of any target: its length and every sample's start are what
// its own header describes, note numbers are 0 to 36, loop flags 0 or 1,
// alignment bytes zero; the same input always gives the same bytes; and the
// module rebuilt from the target converts back to the very same target.
//
// The input's header is first scaled to the budget of its size (see
// scale_module_to_budget), so that every run takes microseconds; the modules that
// declare far more than they hold are convert_large_fuzzer's.
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvl::fuzz::check_conversion(qvl::fuzz::scale_module_to_budget({data, size}));
  return 0;
}
