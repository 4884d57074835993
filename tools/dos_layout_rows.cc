// Writes the rows of the module packers' table by name and mark (and the
// sample prefix of a layout whose songs may keep their samples in a sample
// file), in the table's order, as the DOS programs' table includes them
// (src/packers/song_packers.cc): a DOS program links the layouts of one
// mark at most, and knows the other rows by these. The build machine's
// table is the same table, so the rows' numbers agree in every program.
//
// Usage: dos_layout_rows OUT
#include <cstdio>

#include "packers/song_packer.h"

namespace {

const char* mark_name(qvl::PackerMark mark) {
  switch (mark) {
    case qvl::PackerMark::none:
      return "none";
    case qvl::PackerMark::own:
      return "own";
    case qvl::PackerMark::protracker:
      return "protracker";
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: dos_layout_rows OUT\n", stderr);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fputs("// Written by tools/dos_layout_rows.cc from the table of src/packers/.\n", out);
  for (const qvl::SongPacker* packer : qvl::song_packers()) {
    std::fprintf(out, "{.name = \"%s\", .mark = PackerMark::%s", packer->name,
                 mark_name(packer->mark));
    if (packer->sample_prefix != nullptr) {
      std::fprintf(out, ", .sample_prefix = \"%s\"", packer->sample_prefix);
    }
    std::fputs("},\n", out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
