// qvlinfo and qvl2mod at the edges: targets that cannot be made, inputs
// longer than any Quarvel module, loops and order entries that no converted
// module has.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e_fixtures.h"
#include "io/byte_order.h"
#include "program_runner.h"
#include "quarvel/layout.h"

namespace qvl::testing {
namespace {

namespace fs = std::filesystem;

const std::string kLayoutWarning =
    "Warning: bad.qvl does not match its own layout (qvlinfo lists how); rebuilding what it "
    "holds\n";

// qvlconv's target for module, made in dir.
std::vector<std::uint8_t> converted(const ScratchDirectory& dir, const build::ModuleSpec& spec) {
  write_bytes(dir / "good.mod", build::build_module(spec));
  EXPECT_EQ(run_qvlconv({"good.mod"}, dir.path()).status, 0);
  return read_bytes(dir / "good.qvl");
}

TEST(Qvl2modTarget, OneThatCannotBeMadeIsRefusedBeforeAnyWork) {
  ScratchDirectory dir;
  const auto qvl = converted(dir, tiny_song());
  write_bytes(dir / "in.qvl", qvl);
  fs::create_directory(dir / "somedir");
  write_bytes(dir / "file", {1, 2, 3});
  const auto before = dir.entries();
  const struct {
    std::string out;
    Reason reason;
  } cases[] = {
      {"nodir/x.mod", Reason::no_such_directory},
      {"somedir", Reason::is_a_directory},
      {"somedir/", Reason::is_a_directory},
      {"", Reason::none},  // no call is made with an empty name
      {"file/x.mod", Reason::not_a_directory},
  };
  for (const auto& [out, reason] : cases) {
    SCOPED_TRACE("OUT '" + out + "'");
    const RunResult run = run_program(QVL2MOD_PATH, {"in.qvl", out}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "Can't open " + out + "!\n" + reason_line(reason));
    EXPECT_EQ(dir.entries(), before);
    EXPECT_TRUE(ScratchDirectory::entries_of(dir / "somedir").empty());
  }
}

TEST(Qvl2modTarget, IsWrittenOnAnotherFileSystem) {
  // Memory-backed /dev/shm is the usual other file system on Linux.
  struct stat here {};
  struct stat there {};
  ScratchDirectory dir;
  if (::stat(dir.path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
      here.st_dev == there.st_dev || ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no writable /dev/shm on another file system";
  }
  const auto qvl = converted(dir, tiny_song());
  std::string other = "/dev/shm/qvl2mod-test-XXXXXX";
  ASSERT_NE(::mkdtemp(other.data()), nullptr);
  const std::string out = other + "/song.mod";
  const RunResult run = run_program(QVL2MOD_PATH, {"good.qvl", out}, dir.path());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "Wrote " + out + "\n");
  EXPECT_EQ(ScratchDirectory::entries_of(other), std::vector<std::string>{"song.mod"});
  fs::remove_all(other);
}

TEST(QuarvelInput, LongerThanAnyModuleIsRefused) {
  ScratchDirectory dir;
  std::vector<std::uint8_t> longest(kLargestQuarvelSize);
  write_bytes(dir / "longest.qvl", longest);
  longest.push_back(0);
  write_bytes(dir / "long.qvl", longest);
  const std::string more = " is too long for a Quarvel module: more than 2294611 bytes!\n";
  for (const std::string input : {"/dev/zero", "long.qvl"}) {
    SCOPED_TRACE(input);
    RunResult run = run_program(QVLINFO_PATH, {input}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, input + more);
    run = run_program(QVL2MOD_PATH, {input, "out.mod"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, input + more);
  }
  // The longest that can be one is read and checked.
  const RunResult run = run_program(QVLINFO_PATH, {"longest.qvl"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("  the file has 2294611 bytes; its header describes 1472\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"long.qvl", "longest.qvl"}));
}

// A sample header field of a ProTracker module, in bytes.
std::uint32_t field(const std::vector<std::uint8_t>& module, std::size_t sample,
                    std::size_t offset) {
  return 2U * decode_be16(module.data() + kSampleHeadersOffset + (sample - 1) * kSampleHeaderSize +
                          offset);
}

TEST(ImpossibleLoop, IsAProblemAndIsRebuiltWithinItsSample) {
  // tiny_song's sample 2 stores 6 bytes and loops the last 4; sample 3 is
  // empty.
  ScratchDirectory dir;
  const auto good = converted(dir, tiny_song());
  const struct {
    const char* what;
    std::size_t sample;
    std::uint16_t loop_distance;
    const char* problem;
    std::uint32_t loop_start;   // rebuilt, in bytes
    std::uint32_t loop_length;  // rebuilt, in bytes; 2 for none
  } cases[] = {
      {"longer than the sample", 2, 7, "  sample 2 has a loop of 7 bytes in its 6 stored bytes\n",
       0, 6},
      {"of no bytes", 2, 0, "  sample 2 has a loop of 0 bytes in its 6 stored bytes\n", 0, 2},
      {"in an empty sample", 3, 0, "  sample 3 has a loop of 0 bytes in its 0 stored bytes\n", 0,
       2},
      {"beyond an empty sample", 3, 4104,
       "  sample 3 has a loop of 4104 bytes in its 0 stored bytes\n", 0, 2},
      {"of one byte, beyond an empty sample", 3, 1,
       "  sample 3 has a loop of 1 byte in its 0 stored bytes\n", 0, 2},
  };
  for (const auto& damage : cases) {
    SCOPED_TRACE(damage.what);
    auto bad = good;
    std::uint8_t* record = bad.data() + (damage.sample - 1) * kSampleRecordSize;
    encode_le16(record + kRecordLoopDistanceOffset, damage.loop_distance);
    encode_le16(record + kRecordLoopFlagOffset, 1);
    write_bytes(dir / "bad.qvl", bad);

    RunResult run = run_program(QVLINFO_PATH, {"bad.qvl"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.output.ends_with(std::string("Problems:\n") + damage.problem)) << run.output;

    fs::remove(dir / "bad.mod");
    run = run_program(QVL2MOD_PATH, {"bad.qvl"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, kLayoutWarning + "Wrote bad.mod\n");
    const auto rebuilt = read_bytes(dir / "bad.mod");
    EXPECT_EQ(field(rebuilt, damage.sample, kSampleLoopStartOffset), damage.loop_start);
    EXPECT_EQ(field(rebuilt, damage.sample, kSampleLoopLengthOffset), damage.loop_length);

    // What it became is a module like any other.
    fs::remove(dir / "bad.qvl");
    ASSERT_EQ(run_qvlconv({"bad.mod"}, dir.path()).status, 0);
    run = run_program(QVLINFO_PATH, {"bad.qvl"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
  }
}

TEST(OrderAboveTheHighestPattern, NamesTheHighestPatternInstead) {
  // Two patterns, both played.
  auto played = tiny_song();
  played.patterns.push_back(played.patterns[0]);
  played.song_length = 2;
  played.orders[1] = 1;
  // Two patterns, the second named only behind the song length.
  auto hidden = tiny_song();
  hidden.patterns.push_back(hidden.patterns[0]);
  hidden.orders[1] = 1;

  const struct {
    const char* what;
    build::ModuleSpec spec;
  } cases[] = {
      {"within the song length", played},
      {"behind it, where the played ones do not reach the highest", hidden},
  };
  for (const auto& damage : cases) {
    SCOPED_TRACE(damage.what);
    ScratchDirectory dir;
    const auto good = converted(dir, damage.spec);
    auto bad = good;
    bad[kOrderBlockOffset + 1] = 200;
    bad[kOrderBlockOffset + kOrderCount + 1] = 200;  // the filler repeats it
    write_bytes(dir / "bad.qvl", bad);

    RunResult run = run_program(QVLINFO_PATH, {"bad.qvl"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.output.ends_with(
        "Problems:\n  order position 1 names pattern 200, above the highest, 1\n"))
        << run.output;

    run = run_program(QVL2MOD_PATH, {"bad.qvl"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, kLayoutWarning + "Wrote bad.mod\n");
    const auto rebuilt = read_bytes(dir / "bad.mod");
    EXPECT_EQ(rebuilt[kOrderTableOffset + 1], 1);
    EXPECT_EQ(rebuilt.size(), kSourceHeaderSize + 2 * kPatternSize + 4 + 6);

    // Converted back, it holds the same two patterns.
    fs::remove(dir / "bad.qvl");
    run = run_qvlconv({"bad.mod"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.find("Warning"), std::string::npos) << run.output;
    auto expected = good;
    expected[kOrderBlockOffset + 1] = 1;
    expected[kOrderBlockOffset + kOrderCount + 1] = 1;
    EXPECT_EQ(read_bytes(dir / "bad.qvl"), expected);
  }
}

}  // namespace
}  // namespace qvl::testing
