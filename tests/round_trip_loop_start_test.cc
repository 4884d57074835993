// A 15-sample module's sample without a loop may have a loop start in odd
// bytes, which no ProTracker module can hold: found by fuzzing, as a target
// whose rebuilt module converted back to another loop distance.
#include <gtest/gtest.h>

#include "e2e_fixtures.h"
#include "program_runner.h"
#include "quarvel/header.h"

namespace qvl::testing {
namespace {

TEST(RoundTrip, SampleWithoutALoopKeepsItsLoopStartInWords) {
  build::ModuleSpec spec;
  spec.fifteen_samples = true;
  spec.title = "old song";
  spec.samples[0].name = "st-01:bass";
  std::vector<std::uint8_t> bass(2400);
  for (std::size_t i = 0; i < bass.size(); ++i) {
    bass[i] = static_cast<std::uint8_t>(i * 7);
  }
  build::set_sample_data(spec.samples[0], bass);
  build::set_byte_loop(spec.samples[0], 301, 2);  // 2 bytes: no loop
  build::Pattern pattern{};
  build::put_cell(pattern, 0, 0, build::encode_cell(PeriodTable[3], 1, 0, 0));
  spec.patterns = {pattern};

  ScratchDirectory dir;
  write_bytes(dir / "old.mod", build::build_module(spec));
  RunResult run = run_qvlconv({"old.mod"}, dir.path());
  ASSERT_EQ(run.status, 0);
  ASSERT_NE(run.output.find("15-sample Soundtracker module"), std::string::npos) << run.output;
  const auto qvl = read_bytes(dir / "old.qvl");
  const SampleRecord record = decode_sample_record(std::span(qvl).first<kSampleRecordSize>());
  EXPECT_EQ(record.loop_flag, 0);
  EXPECT_EQ(record.loop_distance, 2400 - 300);
  EXPECT_EQ(run_program(QVLINFO_PATH, {"old.qvl"}, dir.path()).status, 0);

  ASSERT_EQ(run_program(QVL2MOD_PATH, {"old.qvl", "rebuilt.mod"}, dir.path()).status, 0);
  ASSERT_EQ(run_qvlconv({"rebuilt.mod"}, dir.path()).status, 0);
  EXPECT_EQ(read_bytes(dir / "rebuilt.qvl"), qvl);
}

}  // namespace
}  // namespace qvl::testing
