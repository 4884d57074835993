// The Windows programs under wine: names as Windows has them (drives,
// backslashes, letter case that does not count, UTF-16), Ctrl-C, and the
// same bytes and reports as the build machine's own programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "e2e_fixtures.h"
#include "program_runner.h"

namespace qvl::testing {
namespace {

namespace fs = std::filesystem;

// The Windows name of a path: wine shows the whole file system as drive Z:.
std::string windows_name(const fs::path& path) {
  std::string name = "Z:" + path.string();
  for (char& c : name) {
    c = c == '/' ? '\\' : c;
  }
  return name;
}

TEST(WindowsNames, DrivesAndBackslashesSeparate) {
  const auto module = build::build_module(tiny_song());
  ScratchDirectory dir;
  fs::create_directory(dir / "music");
  write_bytes(dir / "music" / "SONG.MOD", module);
  write_bytes(dir / "LOOSE.mod", module);
  const struct {
    std::string argument;
    const char* created;
  } cases[] = {
      {windows_name(dir / "music" / "SONG.MOD"), "SONG.qvl"},
      {"music\\SONG.MOD", "SONG.qvl"},
      {".\\music\\..\\music\\SONG.MOD", "SONG.qvl"},
      {"Z:LOOSE", "LOOSE.qvl"},  // the current directory of drive Z:
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    const RunResult run = run_qvlconv({c.argument}, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::exists(dir / c.created));
    fs::remove(dir / c.created);
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"LOOSE.mod", "music"}));
}

TEST(WindowsNames, LetterCaseDoesNotCount) {
  ScratchDirectory dir;
  write_bytes(dir / "SONG.QVL", build::build_module(tiny_song()));
  // SONG.QVL is the target SONG.qvl itself.
  RunResult run = run_qvlconv({"SONG.QVL"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, std::string(kBanner) + "Can't overwrite the source SONG.qvl!\n");

  fs::rename(dir / "SONG.QVL", dir / "song.mod");
  ASSERT_EQ(run_qvlconv({"song.mod"}, dir.path()).status, 0);
  fs::rename(dir / "song.mod", dir / "song.MOD");
  const auto kept = read_bytes(dir / "song.MOD");
  run = run_program(QVL2MOD_PATH, {"song.qvl"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "song.mod exists; name it as OUT to replace it!\n");
  run = run_program(QVL2MOD_PATH, {"song.qvl", "SONG.QVL"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "Can't overwrite the source SONG.QVL!\n");
  EXPECT_EQ(read_bytes(dir / "song.MOD"), kept);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"song.MOD", "song.qvl"}));
}

TEST(WindowsNames, AnyUnicodeNameWorks) {
  const auto module = build::build_module(tiny_song());
  for (const std::string stem : {"\xc3\xa9t\xc3\xa9", "\xe6\x9b\xb2", "\xf0\x9f\x8e\xb5 song"}) {
    SCOPED_TRACE(stem);
    ScratchDirectory dir;
    write_bytes(dir / (stem + ".mod"), module);
    RunResult run = run_qvlconv({stem}, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    fs::remove(dir / (stem + ".mod"));
    run = run_program(QVL2MOD_PATH, {stem + ".qvl"}, dir.path());
    EXPECT_EQ(run.output, "Wrote " + stem + ".mod\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{stem + ".mod", stem + ".qvl"}));
  }
}

TEST(WindowsTarget, AReadOnlyFileIsRefusedBeforeAnyWork) {
  // Windows moves no file over a read-only one; wine shows a file without
  // write permission as read-only.
  ScratchDirectory dir;
  write_bytes(dir / "song.mod", build::build_module(tiny_song()));
  ASSERT_EQ(run_qvlconv({"song.mod"}, dir.path()).status, 0);
  const std::vector<std::uint8_t> kept = {'k', 'e', 'p', 't'};
  write_bytes(dir / "out.mod", kept);
  for (const char* name : {"song.qvl", "out.mod"}) {
    fs::permissions(dir / name, fs::perms::owner_read);
  }
  const auto qvl = read_bytes(dir / "song.qvl");
  RunResult run = run_qvlconv({"song.mod"}, dir.path());
  EXPECT_EQ(run.status, 1);
  const std::string denied = reason_line(Reason::permission_denied);
  EXPECT_EQ(run.output, std::string(kBanner) + "Can't open song.qvl!\n" + denied);
  run = run_program(QVL2MOD_PATH, {"song.qvl", "out.mod"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "Can't open out.mod!\n" + denied);
  EXPECT_EQ(read_bytes(dir / "song.qvl"), qvl);
  EXPECT_EQ(read_bytes(dir / "out.mod"), kept);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out.mod", "song.mod", "song.qvl"}));
}

TEST(WindowsInterrupt, CtrlCRemovesTheTemporaryTarget) {
  // wine hands SIGINT to the program as Ctrl-C, and reports the low byte
  // of its exit code, STATUS_CONTROL_C_EXIT (0xC000013A).
  constexpr int kCtrlCExitByte = 0x3A;
  ScratchDirectory dir;
  ASSERT_EQ(::mkfifo((dir / "SLOW.MOD").c_str(), 0600), 0);
  RunningProgram program = start_qvlconv({"SLOW.MOD"}, dir.path());
  const int feed = ::open((dir / "SLOW.MOD").c_str(), O_WRONLY);
  ASSERT_GE(feed, 0);
  const auto module = build::build_module(sweep_song());
  ASSERT_EQ(::write(feed, module.data(), 2000), 2000);  // then qvlconv waits
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!has_temporary_file(dir) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(has_temporary_file(dir));
  ::kill(program.pid, SIGINT);
  const RunResult run = finish(program);
  ::close(feed);
  EXPECT_EQ(run.status, kCtrlCExitByte);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"SLOW.MOD"});
}

// Each program's report, status and file, run by the Windows program and by
// the build machine's.
struct Outcome {
  RunResult run;
  std::vector<std::uint8_t> made;
};

Outcome run_in_copy(const std::string& program, bool native,
                    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files,
                    const std::vector<std::string>& arguments, const std::string& made) {
  ScratchDirectory dir;
  for (const auto& [name, bytes] : files) {
    write_bytes(dir / name, bytes);
  }
  Outcome outcome;
  outcome.run = native ? run_native_program(program, arguments, dir.path())
                       : run_program(program, arguments, dir.path());
  if (!made.empty() && fs::exists(dir / made)) {
    outcome.made = read_bytes(dir / made);
  }
  return outcome;
}

TEST(WindowsPrograms, SameReportsAndBytesAsTheBuildMachinesPrograms) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> modules = {
      {"example", read_bytes(EXAMPLE_DIR "/example.mod")},
      {"tiny", build::build_module(tiny_song())},
      {"sweep", build::build_module(sweep_song())},
  };
  const auto sweep = modules.back().second;
  modules.emplace_back("cut", std::vector<std::uint8_t>(sweep.begin(), sweep.begin() + 3000));
  modules.emplace_back("short", std::vector<std::uint8_t>(sweep.begin(), sweep.begin() + 500));
  for (const auto& [name, module] : modules) {
    SCOPED_TRACE(name);
    const auto compare = [&](const Outcome& windows, const Outcome& native) {
      EXPECT_EQ(windows.run.status, native.run.status);
      EXPECT_EQ(windows.run.output, native.run.output);
      EXPECT_TRUE(windows.made == native.made);
    };
    const Outcome qvl =
        run_in_copy(NATIVE_QVLCONV_PATH, true, {{"SONG.MOD", module}}, {"SONG.MOD"}, "SONG.qvl");
    compare(run_in_copy(QVLCONV_PATH, false, {{"SONG.MOD", module}}, {"SONG.MOD"}, "SONG.qvl"),
            qvl);
    if (qvl.made.empty()) {
      continue;
    }
    for (const std::size_t size : {qvl.made.size(), qvl.made.size() - 7, std::size_t{600}}) {
      const std::vector<std::uint8_t> input(qvl.made.begin(),
                                            qvl.made.begin() + static_cast<long>(size));
      compare(run_in_copy(QVLINFO_PATH, false, {{"SONG.qvl", input}}, {"SONG.qvl"}, ""),
              run_in_copy(NATIVE_QVLINFO_PATH, true, {{"SONG.qvl", input}}, {"SONG.qvl"}, ""));
      compare(
          run_in_copy(QVL2MOD_PATH, false, {{"SONG.qvl", input}}, {"SONG.qvl"}, "SONG.mod"),
          run_in_copy(NATIVE_QVL2MOD_PATH, true, {{"SONG.qvl", input}}, {"SONG.qvl"}, "SONG.mod"));
    }
  }
}

// Every module packer's layout that the converter rebuilds, whole and cut:
// the Windows program takes the same formats as the build machine's, with
// the same reports, statuses and targets.
TEST(WindowsPrograms, RebuildPackedSongsAsTheBuildMachinesPrograms) {
  ScratchDirectory seeds;
  ASSERT_EQ(run_native_program(MAKE_SEEDS_PATH, {"songs", seeds.path().string()}, seeds.path())
                .status,
            0);
  for (const std::string& name : seeds.entries()) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> song = read_bytes(seeds / name);
    const Outcome native =
        run_in_copy(NATIVE_QVLCONV_PATH, true, {{"SONG.MOD", song}}, {"SONG.MOD"}, "SONG.qvl");
    if (!name.starts_with("cut-")) {
      EXPECT_EQ(native.run.status, 0) << native.run.output;
      EXPECT_NE(native.run.output.find("The source is in the layout of "), std::string::npos);
    }
    const Outcome windows =
        run_in_copy(QVLCONV_PATH, false, {{"SONG.MOD", song}}, {"SONG.MOD"}, "SONG.qvl");
    EXPECT_EQ(windows.run.status, native.run.status);
    EXPECT_EQ(windows.run.output, native.run.output);
    EXPECT_TRUE(windows.made == native.made);
  }
}

}  // namespace
}  // namespace qvl::testing
