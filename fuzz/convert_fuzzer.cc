// libFuzzer target: converts a module from memory to memory and checks what
// can be checked of any target: its length and every sample's start are what
// its own header describes, note numbers are 0 to 36, loop flags 0 or 1,
// alignment bytes zero; the same input always gives the same bytes; and the
// module rebuilt from the target converts back to the very same target.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "convert/mod_to_qvl.h"
#include "convert/qvl_to_mod.h"
#include "quarvel/module.h"

namespace {

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

qvl::Outcome convert(std::span<const std::uint8_t> source, std::vector<std::uint8_t>& target) {
  qvl::InputStream input{source};
  qvl::OutputStream output(target);
  qvl::Report silent(nullptr);
  const qvl::Conversion conversion = qvl::convert_module(input, output, source.size(), silent);
  require(output.flush(), "memory output never fails");
  return conversion.outcome;
}

void check_target(const std::vector<std::uint8_t>& target, const qvl::QuarvelModule& module) {
  const std::vector<std::string> problems = qvl::check_quarvel_module(target, module);
  for (const std::string& problem : problems) {
    std::fprintf(stderr, "%s\n", problem.c_str());
  }
  require(problems.empty(), "the target matches its own layout");
  std::uint32_t end = qvl::sample_block_offset(module.song.highest_pattern);
  for (const qvl::QuarvelSample& sample : module.samples) {
    for (std::uint32_t at = end; at < sample.offset; ++at) {
      require(target[at] == 0, "alignment bytes are zero");
    }
    end = sample.offset + sample.stored_length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> first;
  if (convert({data, size}, first) != qvl::Outcome::converted) {
    return 0;
  }
  qvl::QuarvelModule module;
  require(qvl::read_quarvel_module(first, module), "a whole header");
  check_target(first, module);

  std::vector<std::uint8_t> second;
  convert({data, size}, second);
  require(first == second, "the same input gives the same target");

  const qvl::RebuiltModule rebuilt = qvl::rebuild_protracker_module(first, module);
  require(rebuilt.bad_notes == 0 && rebuilt.missing_bytes == 0, "a whole target rebuilds whole");
  std::vector<std::uint8_t> again;
  require(convert(rebuilt.bytes, again) == qvl::Outcome::converted, "the rebuilt module converts");
  require(again == first, "the rebuilt module converts back to the same target");
  return 0;
}
