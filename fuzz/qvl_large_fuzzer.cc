// libFuzzer target: qvl_fuzzer's checks on the Quarvel modules that describe
// far more sample data or patterns than they hold, as they come. They take
// milliseconds each, so every other module is left to the fast target.
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qvl::fuzz;
  if (!within_budget(declared_quarvel_size({data, size}), size)) {
    check_rebuild({data, size});
  }
  return 0;
}
