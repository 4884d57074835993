#include "commands/sample_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvl {
namespace {

const SongPacker& row_of(const char* format) {
  for (const SongPacker* packer : song_packers()) {
    if (std::string(packer->name) == format) {
      return *packer;
    }
  }
  ADD_FAILURE() << "no row " << format;
  return *song_packers().front();
}

std::vector<std::string> names_of(const std::string& song, const SongPacker& packer) {
  std::vector<std::string> names;
  std::string name;
  for (unsigned which = 0; sample_file_name(song, packer, which, name); ++which) {
    names.push_back(name);
  }
  return names;
}

struct SampleFileCase {
  const char* song;
  std::vector<std::string> names;
};

// The song's prefix, in front of its name or behind it and in the letter
// case it is written in, gives way to the sample file's; the song's folder
// and the rest of its name stay.
TEST(SampleFileNames, TakeTheSongsPlace) {
  const SampleFileCase cases[] = {
      {"P61.intro", {"SMP.intro"}},
      {"p61.intro", {"smp.intro"}},
      {"P61a.intro", {"SMP.intro"}},
      {"p61A.intro", {"SMP.intro"}},
      {"music/P61.intro", {"music/SMP.intro"}},
      {"C:\\AMIGA\\p61.Intro.pp", {"C:\\AMIGA\\smp.Intro.pp"}},
      {"intro.p61", {"intro.smp"}},
      {"INTRO.P61A", {"INTRO.SMP"}},
      {"d:Intro.P61", {"d:Intro.SMP"}},
      // Songs that share one sample file, named up to the last '-'.
      {"p61.level-1", {"smp.level-1", "smp.level.set"}},
      {"P61.big-boss-2", {"SMP.big-boss-2", "SMP.big-boss.SET"}},
      {"p61.-x", {"smp.-x"}},
      {"level-1.p61", {"level-1.smp"}},
      // Without the row's prefix: the sample prefix in front of the whole name.
      {"intro.mod", {"SMP.intro.mod"}},
      {"P60.intro", {"SMP.P60.intro"}},
      {"p61.", {"SMP.p61."}},
      {"music/.p61", {"music/SMP..p61"}},
  };
  const SongPacker& the_player = row_of("The Player 6.1A");
  for (const SampleFileCase& c : cases) {
    EXPECT_EQ(names_of(c.song, the_player), c.names) << c.song;
  }
  EXPECT_EQ(names_of("MFP.title", row_of("Magnetic Fields Packer")),
            std::vector<std::string>{"SMP.title"});
  EXPECT_TRUE(names_of("P40A.intro", row_of("The Player 4.0A")).empty());
}

}  // namespace
}  // namespace qvl
