// libFuzzer target: reads, checks and rebuilds arbitrary bytes as a Quarvel
// module, as qvlinfo and qvl2mod do (see check_rebuild). Crashes, leaks and
// oversized allocations are the sanitizers' and libFuzzer's to catch
// (-malloc_limit_mb).
//
// The input's header is first scaled to the budget of its size (see
// scale_quarvel_to_budget), so that every run takes microseconds; the
// modules that describe far more than they hold are qvl_large_fuzzer's.
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvl::fuzz::check_rebuild(qvl::fuzz::scale_quarvel_to_budget({data, size}));
  return 0;
}
