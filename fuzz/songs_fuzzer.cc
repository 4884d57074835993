// libFuzzer target: reads arbitrary bytes in every module packer's layout
// and checks what holds for any input: a layout that rebuilds a module
// rebuilds a whole one (exactly as long as its own header describes), the
// same bytes always rebuild the same module, and the rebuilt module converts
// as any module does (check_conversion). A song that keeps its samples in
// a sample file is read with the same bytes as that file too. Reading
// outside the input is the sanitizers' to catch.
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "packers/song_packer.h"
#include "protracker/header.h"

namespace {

using qvl::fuzz::require;

// A module that a layout rebuilt, and again from the same bytes.
template <typename Rebuild>
void check_rebuilt(const std::vector<std::uint8_t>& module, Rebuild rebuild) {
  require(module.size() >= qvl::kSourceHeaderSize, "a rebuilt module has its header");
  qvl::SourceHeader header;
  qvl::decode_source_header(std::span<const std::uint8_t>(module).first<qvl::kSourceHeaderSize>(),
                            header);
  require(module.size() == qvl::module_size(qvl::SourceLayout{},
                                            qvl::find_highest_stored_pattern(header.orders),
                                            qvl::total_sample_length(header)),
          "a rebuilt module holds exactly what its header describes");
  std::vector<std::uint8_t> again;
  require(rebuild(again) && again == module, "the same bytes rebuild the same");
  qvl::fuzz::check_conversion(qvl::fuzz::scale_module_to_budget(module));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  for (const qvl::SongPacker* packer : qvl::song_packers()) {
    if (!packer->matches(file, size)) {
      continue;
    }
    std::vector<std::uint8_t> module;
    const auto alone = [&](std::vector<std::uint8_t>& into) { return packer->rebuild(file, into); };
    if (alone(module)) {
      check_rebuilt(module, alone);
    }
    const qvl::SampleFileReader* sample_file = packer->sample_file;
    if (sample_file == nullptr || !sample_file->holds_no_samples(file)) {
      continue;
    }
    std::vector<std::uint8_t> both(file.begin(), file.end());
    both.insert(both.end(), file.begin(), file.end());
    const auto with_samples = [&](std::vector<std::uint8_t>& into) {
      return sample_file->rebuild(both, size, into);
    };
    if (with_samples(module)) {
      check_rebuilt(module, with_samples);
    }
  }
  return 0;
}
