// The command line, the file names and the refusals that happen before any
// conversion, run through the built program.
#include <gtest/gtest.h>
#include <unistd.h>

#include "e2e_fixtures.h"
#include "program_runner.h"

namespace qvl::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::uint8_t> kOldTarget = {'o', 'l', 'd'};

TEST(Command, WrongArgumentCountPrintsUsage) {
  for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"a", "b"}}) {
    ScratchDirectory dir;
    const RunResult run = run_qvlconv(arguments, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, std::string(kBanner) + "Usage: qvlconv infile[.mod]\n");
    EXPECT_TRUE(dir.entries().empty());
  }
}

TEST(Command, MissingSourceIsNamedAsOpenedAndTouchesNoTarget) {
  const struct {
    const char* argument;
    const char* opened;
    const char* target;
  } cases[] = {
      {"SONG", "SONG.mod", "SONG.qvl"}, {"-h", "-h.mod", "-h.qvl"}, {"A.B.C", "A.B.C", "A.qvl"}};
  for (const auto& c : cases) {
    ScratchDirectory dir;
    write_bytes(dir / c.target, kOldTarget);
    const RunResult run = run_qvlconv({c.argument}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, std::string(kBanner) + "Can't open " + c.opened + "!\n" +
                              reason_line(Reason::no_such_file));
    EXPECT_EQ(read_bytes(dir / c.target), kOldTarget);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{c.target});
  }
}

TEST(Command, ANameWithoutADotThatExistsAsTypedIsPointedOut) {
  // The rule stays: the name gets ".mod". The file the user meant is named,
  // with what works, also for "./JUHO", which is "./JUHO.mod" as well.
  const auto module = build::build_module(tiny_song());
  for (const std::string argument : {"JUHO", "./JUHO"}) {
    SCOPED_TRACE(argument);
    ScratchDirectory dir;
    write_bytes(dir / "JUHO", module);
    RunResult run = run_qvlconv({argument}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, std::string(kBanner) + "Can't open " + argument + ".mod!\n" +
                              reason_line(Reason::no_such_file) + argument +
                              " exists; a name without a dot gets \".mod\": rename it, or link "
                              "it, as " +
                              argument + ".mod.\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"JUHO"});

    // As it says: renamed, it converts.
    fs::rename(dir / "JUHO", dir / "JUHO.mod");
    run = run_qvlconv({argument}, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"JUHO.mod", "JUHO.qvl"}));
  }
  // A directory of that name is no file the user meant; and where
  // JUHO.mod exists but can't be opened, renaming JUHO would replace it.
  ScratchDirectory dir;
  fs::create_directory(dir / "JUHO");
  EXPECT_EQ(run_qvlconv({"JUHO"}, dir.path()).output, std::string(kBanner) +
                                                           "Can't open JUHO.mod!\n" +
                                                           reason_line(Reason::no_such_file));
  fs::remove(dir / "JUHO");
  write_bytes(dir / "JUHO", module);
  fs::create_directory(dir / "JUHO.mod");
  EXPECT_EQ(run_qvlconv({"JUHO"}, dir.path()).output, std::string(kBanner) +
                                                           "Can't open JUHO.mod!\n" +
                                                           reason_line(Reason::is_a_directory));
}

TEST(Command, DirectoryIsNotASource) {
  ScratchDirectory dir;
  fs::create_directory(dir / "songs.mod");
  const RunResult run = run_qvlconv({"songs"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output,
            std::string(kBanner) + "Can't open songs.mod!\n" + reason_line(Reason::is_a_directory));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"songs.mod"});
}

TEST(Command, NamesDecideWhatIsOpenedAndCreated) {
  const auto module = build::build_module(tiny_song());
  const struct {
    const char* argument;
    const char* source_file;  // where the source lies, below the directory
    const char* created;
  } cases[] = {
      {"SONG", "SONG.mod", "SONG.qvl"},
      {"C:\\MUSIC\\SONG.MOD", "C:\\MUSIC\\SONG.MOD", "SONG.qvl"},  // one odd name here
      {"music/Song.Mod", "music/Song.Mod", "Song.qvl"},
      {"./music/../music/a.b.c", "music/a.b.c", "a.qvl"},
      {"with space", "with space.mod", "with space.qvl"},
      {"-dash.mod", "-dash.mod", "-dash.qvl"},
      {"\xc3\xa9t\xc3\xa9.mod", "\xc3\xa9t\xc3\xa9.mod", "\xc3\xa9t\xc3\xa9.qvl"},
  };
  for (const auto& c : cases) {
    if (kWindowsPrograms && c.argument[0] == 'C') {
      continue;  // a drive path on Windows: see windows_test.cc
    }
    ScratchDirectory dir;
    fs::create_directory(dir / "music");
    write_bytes(dir / c.source_file, module);
    const RunResult run = run_qvlconv({c.argument}, dir.path());
    EXPECT_EQ(run.status, 0) << c.argument << "\n" << run.output;
    EXPECT_TRUE(fs::exists(dir / c.created)) << c.argument;
    EXPECT_EQ(read_bytes(dir / c.source_file), module) << c.argument;
  }
}

TEST(Command, TargetThatIsTheSourceIsRefused) {
  const auto module = build::build_module(tiny_song());
  enum class Kind { same_name, hard_link, symbolic_link };
  for (const Kind kind : {Kind::same_name, Kind::hard_link, Kind::symbolic_link}) {
    ScratchDirectory dir;
    std::string argument = "SONG.qvl";
    write_bytes(dir / "SONG.qvl", module);
    if (kind != Kind::same_name) {
      fs::rename(dir / "SONG.qvl", dir / "SONG.MOD");
      argument = "SONG.MOD";
      if (kind == Kind::hard_link) {
        fs::create_hard_link(dir / "SONG.MOD", dir / "SONG.qvl");
      } else {
        fs::create_symlink("SONG.MOD", dir / "SONG.qvl");
      }
    }
    const RunResult run = run_qvlconv({argument}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, std::string(kBanner) + "Can't overwrite the source SONG.qvl!\n");
    EXPECT_EQ(read_bytes(dir / argument), module);
    EXPECT_EQ(read_bytes(dir / "SONG.qvl"), module);
  }
}

TEST(Command, DirectoryWhereNothingCanBeCreated) {
  // Not even root can create files in /proc.
  ScratchDirectory dir;
  write_bytes(dir / "SONG.MOD", build::build_module(tiny_song()));
  const RunResult run = run_qvlconv({(dir / "SONG.MOD").string()}, "/proc");
  EXPECT_EQ(run.status, 1);
  // Linux says that no such file can be made there.
  EXPECT_EQ(run.output,
            std::string(kBanner) + "Can't open SONG.qvl!\n" + reason_line(Reason::no_such_file));
}

TEST(Command, DirectoryOfTheTargetsNameIsNotReplaced) {
  ScratchDirectory dir;
  write_bytes(dir / "SONG.MOD", build::build_module(tiny_song()));
  fs::create_directory(dir / "SONG.qvl");
  const RunResult run = run_qvlconv({"SONG.MOD"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output,
            std::string(kBanner) + "Can't open SONG.qvl!\n" + reason_line(Reason::is_a_directory));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"SONG.MOD", "SONG.qvl"}));
}

TEST(Command, NamesLongerThanTheSystemAllows) {
  ScratchDirectory dir;
  for (const std::size_t length : {std::size_t{252}, std::size_t{255}, std::size_t{5000}}) {
    const std::string name(length, 'n');
    const RunResult run = run_qvlconv({name}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, std::string(kBanner) + "Can't open " + name + ".mod!\n" +
                              reason_line(Reason::name_too_long));
  }
  // A 251-byte base name with ".mod" fits, and so does its target.
  const std::string fits(251, 'f');
  write_bytes(dir / (fits + ".mod"), build::build_module(tiny_song()));
  RunResult run = run_qvlconv({fits}, dir.path());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::exists(dir / (fits + ".qvl")));

  // A source whose target name can't be (257 bytes) is refused before any
  // work, and so is such a name for qvl2mod, given as OUT or made from the
  // input's name.
  const std::string stem(253, 's');
  fs::rename(dir / (fits + ".mod"), dir / (stem + ".m"));
  fs::rename(dir / (fits + ".qvl"), dir / (stem + ".q"));
  const auto before = dir.entries();
  run = run_qvlconv({stem + ".m"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, std::string(kBanner) + "Can't open " + stem + ".qvl!\n" +
                            reason_line(Reason::name_too_long));
  for (const auto& arguments : {std::vector<std::string>{stem + ".q"},
                                std::vector<std::string>{stem + ".q", stem + ".mod"}}) {
    run = run_program(QVL2MOD_PATH, arguments, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "Can't open " + stem + ".mod!\n" + reason_line(Reason::name_too_long));
  }
  EXPECT_EQ(dir.entries(), before);
}

}  // namespace
}  // namespace qvl::testing
