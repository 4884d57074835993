// libFuzzer target: the converter's checks (see convert_fuzzer.cc) on the
// modules that declare far more sample data or patterns than they hold, as
// they come: samples cut to 65534 bytes, start paragraphs beyond 1 MiB,
// hundreds of missing patterns. They take milliseconds each, so every other
// module is left to the fast target.
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qvl::fuzz;
  if (!within_budget(declared_module_size({data, size}), size)) {
    check_conversion({data, size});
  }
  return 0;
}
