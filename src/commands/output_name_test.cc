#include "commands/output_name.h"

#include <gtest/gtest.h>

namespace qvl {
namespace {

struct NameCase {
  const char* argument;
  const char* opened;
  const char* created;
};

TEST(OutputName, DerivesTargetAndSourceNames) {
  const NameCase cases[] = {
      {"SONG", "SONG.mod", "SONG.qvl"},
      {"SONG.MOD", "SONG.MOD", "SONG.qvl"},
      {"C:\\MUSIC\\SONG.MOD", "C:\\MUSIC\\SONG.MOD", "SONG.qvl"},
      {"D:SONG", "D:SONG.mod", "SONG.qvl"},
      {"A.B.C", "A.B.C", "A.qvl"},
      {".MOD", ".MOD", ".qvl"},
      {"SUB.DIR\\SONG", "SUB.DIR\\SONG.mod", "SONG.qvl"},
      {"D:", "D:.mod", ".qvl"},
      {"C:\\MUSIC\\", "C:\\MUSIC\\.mod", ".qvl"},
      {"SONG.", "SONG.", "SONG.qvl"},
      {"-h", "-h.mod", "-h.qvl"},
      // '/' separates directories like '\'.
      {"MUSIC/SONG.MOD", "MUSIC/SONG.MOD", "SONG.qvl"},
      {"./song.mod", "./song.mod", "song.qvl"},
      {"../SONG.MOD", "../SONG.MOD", "SONG.qvl"},
      {"a.b/song", "a.b/song.mod", "song.qvl"},
      {"/abs/dir/", "/abs/dir/.mod", ".qvl"},
      {"", ".mod", ".qvl"},
  };
  for (const NameCase& c : cases) {
    const RunNames names = make_output_name(c.argument);
    EXPECT_EQ(names.input, c.opened) << "argument " << c.argument;
    EXPECT_EQ(names.output, c.created) << "argument " << c.argument;
  }
}

TEST(OutputName, LongNamesAreNotCut) {
  const RunNames names = make_output_name(std::string(300, 'x'));
  EXPECT_EQ(names.input, std::string(300, 'x') + ".mod");
  EXPECT_EQ(names.output, std::string(300, 'x') + ".qvl");
}

}  // namespace
}  // namespace qvl
