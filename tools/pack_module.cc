// Lays a plain module out as a module packer would, for trying the packed
// layouts by hand with other players.
//
// Usage: pack_module FORMAT IN.mod OUT
// FORMAT: prorunner1 prorunner2 noisepacker1 noisepacker2 noisepacker3
//         tracker-packer1 tracker-packer2 tracker-packer3
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "module_builder.h"
#include "module_packers.h"

namespace {

struct Format {
  std::string_view name;
  std::vector<std::uint8_t> (*pack)(std::span<const std::uint8_t>);
};

constexpr Format kFormats[] = {
    {"prorunner1", qvl::build::pack_prorunner1},
    {"prorunner2", qvl::build::pack_prorunner2},
    {"noisepacker1", qvl::build::pack_noisepacker1},
    {"noisepacker2", qvl::build::pack_noisepacker2},
    {"noisepacker3", qvl::build::pack_noisepacker3},
    {"tracker-packer1", qvl::build::pack_tracker_packer1},
    {"tracker-packer2", qvl::build::pack_tracker_packer2},
    {"tracker-packer3", qvl::build::pack_tracker_packer3},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: pack_module FORMAT IN.mod OUT\n", stderr);
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::vector<std::uint8_t> module((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  for (const Format& format : kFormats) {
    if (format.name == argv[1]) {
      const std::vector<std::uint8_t> packed = format.pack(module);
      if (packed.empty() || !qvl::build::write_file(argv[3], packed)) {
        std::fputs("pack_module: cannot pack that module in that layout\n", stderr);
        return 1;
      }
      return 0;
    }
  }
  std::fputs("pack_module: unknown format\n", stderr);
  return 2;
}
