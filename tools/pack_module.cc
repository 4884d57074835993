// Lays a plain module out as a module packer would, for trying the packed
// layouts by hand with other players.
//
// Usage: pack_module LAYOUT IN.mod OUT [SAMPLES]
// LAYOUT: a test layout's variant (tools/layouts/), as pack_module lists
// them when it is given none that it knows. SAMPLES: the sample file of a
// layout whose songs keep their samples in one, which it needs.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "module_builder.h"
#include "test_layouts.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fputs("usage: pack_module LAYOUT IN.mod OUT [SAMPLES]\n", stderr);
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::vector<std::uint8_t> module((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  for (const qvl::build::TestLayout* layout : qvl::build::test_layouts()) {
    if (std::string_view(layout->variant) == argv[1]) {
      if ((layout->pack_samples != nullptr) != (argc == 5)) {
        std::fputs(layout->pack_samples != nullptr
                       ? "pack_module: that layout keeps its samples in a file of their own: "
                         "name it SAMPLES\n"
                       : "pack_module: that layout keeps no sample file\n",
                   stderr);
        return 2;
      }
      const std::vector<std::uint8_t> packed = layout->pack(module);
      if (packed.empty() || !qvl::build::write_file(argv[3], packed) ||
          (argc == 5 && !qvl::build::write_file(argv[4], layout->pack_samples(module)))) {
        std::fputs("pack_module: cannot pack that module in that layout\n", stderr);
        return 1;
      }
      return 0;
    }
  }
  std::fputs("pack_module: unknown layout; the layouts:", stderr);
  for (const qvl::build::TestLayout* layout : qvl::build::test_layouts()) {
    std::fprintf(stderr, " %s", layout->variant);
  }
  std::fputs("\n", stderr);
  return 2;
}
