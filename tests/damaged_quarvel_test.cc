// Damage that qvlinfo reports and qvl2mod rebuilds around, found by fuzzing:
// each must be a problem, and the rebuilt module must convert into a sound
// Quarvel module with the samples where they belong.
#include <gtest/gtest.h>

#include <functional>

#include "e2e_fixtures.h"
#include "io/byte_order.h"
#include "program_runner.h"
#include "quarvel/layout.h"

namespace qvl::testing {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

const std::string kLayoutWarning =
    "Warning: bad.qvl does not match its own layout (qvlinfo lists how); rebuilding what it "
    "holds\n";

Bytes converted(const ScratchDirectory& dir, const build::ModuleSpec& spec) {
  write_bytes(dir / "good.mod", build::build_module(spec));
  EXPECT_EQ(run_qvlconv({"good.mod"}, dir.path()).status, 0);
  return read_bytes(dir / "good.qvl");
}

// tiny_song with a second pattern that only the order table behind the
// song length names.
build::ModuleSpec two_patterns() {
  auto spec = tiny_song();
  spec.patterns.push_back(spec.patterns[0]);
  spec.orders[1] = 1;
  return spec;
}

TEST(DamagedQuarvelModule, IsAProblemAndRebuildsIntoASoundModule) {
  // tiny_song's target: one pattern (448 to 1471); sample 1 stores 4 bytes
  // at 1472, sample 2 6 bytes at 1488; the alignment bytes are 1476 to 1487
  // and 1494 to 1503. Its only note's cell is at 448, effect C at 450.
  const struct {
    const char* what;
    build::ModuleSpec spec;
    std::function<void(Bytes&)> damage;
    const char* problems;
    const char* warnings;  // of qvl2mod, behind the layout warning
    std::function<Bytes(const Bytes& good, const Bytes& bad)> converted_back;
  } cases[] = {
      {"an alignment byte that is not zero", tiny_song(), [](Bytes& qvl) { qvl[1480] = 7; },
       "  1 alignment byte is not zero, at offset 1480\n", "",
       [](const Bytes& good, const Bytes&) { return good; }},
      {"a file one byte short", tiny_song(), [](Bytes& qvl) { qvl.resize(1493); },
       "  the file has 1493 bytes; its header describes 1504\n",
       "Warning: 1 byte missing behind the end of the file was written as silence\n",
       [](const Bytes& good, const Bytes&) {
         Bytes back = good;
         back[1493] = 0x80;  // sample 2's first byte, stored last: silence
         return back;
       }},
      {"an effect number above 15", tiny_song(), [](Bytes& qvl) { qvl[450] = 0x1C; },
       "  1 effect number above 15, at offset 450\n",
       "Warning: 1 effect number above 15 was written as no effect\n",
       [](const Bytes& good, const Bytes&) {
         Bytes back = good;
         back[450] = 0;  // no effect, and no parameter
         back[451] = 0;
         return back;
       }},
      {"an odd stored length", tiny_song(),
       [](Bytes& qvl) {
         encode_le16(qvl.data() + kRecordLastIndexOffset, 2);
         encode_le16(qvl.data() + kRecordLoopDistanceOffset, 2);  // no loop, from byte 1
       },
       "  sample 1 has an odd stored length, 3\n"
       "  1 alignment byte is not zero, at offset 1475\n",
       "",
       [](const Bytes&, const Bytes& bad) {
         // Sample 1 gets a byte of silence behind its three; sample 2 stays.
         Bytes back = bad;
         encode_le16(back.data() + kRecordLastIndexOffset, 3);
         encode_le16(back.data() + kRecordLoopDistanceOffset, 4);
         back[1475] = bad[1474];
         back[1474] = bad[1473];
         back[1473] = bad[1472];
         back[1472] = 0x80;
         return back;
       }},
      {"an odd loop distance", tiny_song(),
       [](Bytes& qvl) { encode_le16(qvl.data() + kRecordLoopDistanceOffset, 5); },
       "  sample 1 has an odd loop distance, 5\n", "",
       [](const Bytes& good, const Bytes&) {
         // Sample 1 has no loop; its loop start, 4 - 5 = 65535, comes back as
         // a whole word, 65534.
         Bytes back = good;
         encode_le16(back.data() + kRecordLoopDistanceOffset, 6);
         return back;
       }},
      {"a highest pattern that no order entry names", two_patterns(),
       [](Bytes& qvl) {
         qvl[kOrderBlockOffset + 1] = 0;
         qvl[kOrderBlockOffset + kOrderCount + 1] = 0;  // the filler repeats it
       },
       "  highest pattern 1 is named by no order entry, which name up to 0\n", "",
       [](const Bytes&, const Bytes&) {
         // The pattern that never plays is left out.
         ScratchDirectory other;
         return converted(other, tiny_song());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    const Bytes good = converted(dir, c.spec);
    Bytes bad = good;
    c.damage(bad);
    write_bytes(dir / "bad.qvl", bad);

    RunResult run = run_program(QVLINFO_PATH, {"bad.qvl"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.output.ends_with(std::string("Problems:\n") + c.problems)) << run.output;

    run = run_program(QVL2MOD_PATH, {"bad.qvl"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, kLayoutWarning + c.warnings + "Wrote bad.mod\n");

    fs::remove(dir / "bad.qvl");
    run = run_qvlconv({"bad.mod"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.find("Warning"), std::string::npos) << run.output;
    EXPECT_EQ(read_bytes(dir / "bad.qvl"), c.converted_back(good, bad));
    run = run_program(QVLINFO_PATH, {"bad.qvl"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
  }
}

}  // namespace
}  // namespace qvl::testing
