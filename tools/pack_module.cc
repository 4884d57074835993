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

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: pack_module FORMAT IN.mod OUT\n", stderr);
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::vector<std::uint8_t> module((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  for (const qvl::build::NamedModulePacker& format : qvl::build::module_packers()) {
    if (std::string_view(format.name) == argv[1]) {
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
