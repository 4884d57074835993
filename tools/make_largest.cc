// Writes the largest module the converter takes, for the benchmarks.
// Usage: make_largest OUT.mod
#include <cstdio>

#include "largest_module.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: make_largest OUT.mod\n");
    return 2;
  }
  if (!qvl::build::write_file(argv[1], qvl::build::build_module(qvl::build::largest_module()))) {
    std::fprintf(stderr, "make_largest: can't write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
