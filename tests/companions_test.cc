// qvlinfo and qvl2mod through the built programs: the round trips between
// the two formats, the checks, the refusals, and the song as a real player
// renders it.
#include <gtest/gtest.h>

#include <numeric>

#include "e2e_fixtures.h"
#include "player.h"
#include "program_runner.h"
#include "protracker/layout.h"

namespace qvl::testing {
namespace {

namespace fs = std::filesystem;

// What a module becomes after qvlconv and qvl2mod, written out by hand for
// each module: no title or names, restart byte 127, signature "M.K.", song
// length at most 128, the patterns that qvlconv converts, each sample cut
// (or padded with silence) to its stored length, and a one-word loop length
// for samples without a loop.
build::ModuleSpec without_names(build::ModuleSpec spec) {
  spec.title.clear();
  for (build::ModuleSample& sample : spec.samples) {
    sample.name.clear();
  }
  return spec;
}

// tiny_song() comes back without the two bytes behind sample 2's loop.
build::ModuleSpec tiny_song_rebuilt() {
  build::ModuleSpec spec = without_names(tiny_song());
  build::set_sample_data(spec.samples[1], {1, 2, 3, 4, 5, 6});
  return spec;
}

std::vector<std::uint8_t> counting(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  std::iota(bytes.begin(), bytes.end(), 0);
  return bytes;
}

std::vector<std::uint8_t> first_bytes(std::vector<std::uint8_t> bytes, std::size_t count) {
  bytes.resize(count);  // zeros (silence) behind the end
  return bytes;
}

struct RoundTripModule {
  std::string name;
  std::vector<std::uint8_t> module;
  std::vector<std::uint8_t> rebuilt;  // what qvl2mod gives for qvlconv's target
};

// Modules of table notes only, each with something a round trip must keep.
std::vector<RoundTripModule> round_trip_modules() {
  std::vector<RoundTripModule> modules;

  // The example loses its title and names only.
  auto example = read_bytes(EXAMPLE_DIR "/example.mod");
  auto example_rebuilt = example;
  std::fill_n(example_rebuilt.begin(), kTitleSize, 0);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    std::fill_n(example_rebuilt.begin() + static_cast<long>(kSampleHeadersOffset +
                                                            i * kSampleHeaderSize),
                kSampleNameSize, 0);
  }
  modules.push_back({"example", example, example_rebuilt});

  modules.push_back(
      {"tiny", build::build_module(tiny_song()), build::build_module(tiny_song_rebuilt())});

  // Sample 3 loses the bytes behind its loop; sample 5's loop runs 30 bytes
  // past its end, which come back as silence.
  auto sweep = without_names(sweep_song());
  sweep.samples[2].data = first_bytes(sweep.samples[2].data, 50);
  sweep.samples[2].length_words = 25;
  sweep.samples[4].data = first_bytes(sweep.samples[4].data, 50);
  sweep.samples[4].length_words = 25;
  modules.push_back({"sweep", build::build_module(sweep_song()), build::build_module(sweep)});

  auto hidden = tiny_song();  // a pattern named only behind the song length
  hidden.orders[1] = 1;
  hidden.patterns.push_back(hidden.patterns[0]);
  auto hidden_rebuilt = tiny_song_rebuilt();
  hidden_rebuilt.orders[1] = 1;
  hidden_rebuilt.patterns.push_back(hidden.patterns[0]);
  modules.push_back(
      {"hidden-pattern", build::build_module(hidden), build::build_module(hidden_rebuilt)});

  auto played_only = tiny_song();  // ...and one the file does not hold
  played_only.orders[1] = 7;
  auto played_only_rebuilt = tiny_song_rebuilt();
  played_only_rebuilt.orders[1] = 7;
  modules.push_back({"played-only", build::build_module(played_only),
                     build::build_module(played_only_rebuilt)});

  auto odd = tiny_song();
  odd.song_length = 200;
  odd.signature = "FLT4";
  odd.restart = 0;
  odd.samples[0].loop_start_words = 1;  // no loop, but a loop start
  odd.samples[0].loop_length_words = 0;
  odd.samples[0].volume = 0xFF;
  odd.samples[0].finetune = 0xF8;
  build::set_sample_data(odd.samples[2], counting(131070));
  auto odd_rebuilt = tiny_song_rebuilt();
  odd_rebuilt.song_length = 128;
  odd_rebuilt.samples[0].loop_start_words = 1;
  odd_rebuilt.samples[0].volume = 0xFF;
  odd_rebuilt.samples[0].finetune = 0xF8;
  build::set_sample_data(odd_rebuilt.samples[2], counting(65534));
  modules.push_back({"odd-fields", build::build_module(odd), build::build_module(odd_rebuilt)});

  // A loop that the 65534-byte cut leaves 2 bytes of comes back as two
  // words, so that it stays a loop.
  auto cut_loop = tiny_song();
  build::set_sample_data(cut_loop.samples[3], counting(131070));
  build::set_loop(cut_loop.samples[3], 65532, 200);
  auto cut_loop_rebuilt = tiny_song_rebuilt();
  build::set_sample_data(cut_loop_rebuilt.samples[3], counting(65534));
  build::set_loop(cut_loop_rebuilt.samples[3], 65532, 4);
  modules.push_back(
      {"cut-loop", build::build_module(cut_loop), build::build_module(cut_loop_rebuilt)});

  // A sample without a loop whose loop length is 0 words rather than 1; a
  // player may tell the two apart, so the original sounds different from the
  // rebuilt module. Here it leaves the period limits of Amiga modules off, and
  // a portamento then runs past the highest note.
  auto loop_length_0 = tiny_song();
  std::vector<std::uint8_t> wave(1000);
  std::iota(wave.begin(), wave.end(), 0);
  build::set_sample_data(loop_length_0.samples[0], wave);
  build::set_loop(loop_length_0.samples[0], 0, 1000);
  loop_length_0.samples[1].loop_length_words = 0;
  loop_length_0.samples[1].loop_start_words = 0;
  build::Pattern climb{};
  build::put_cell(climb, 0, 0, build::encode_cell(PeriodTable[35], 1, 0x1, 0x10));
  for (unsigned row = 1; row < 32; ++row) {
    build::put_cell(climb, row, 0, build::encode_cell(0, 0, 0x1, 0x10));
  }
  loop_length_0.patterns = {climb};
  auto loop_length_0_rebuilt = without_names(loop_length_0);
  loop_length_0_rebuilt.samples[1].loop_length_words = 1;
  modules.push_back({"loop-length-0", build::build_module(loop_length_0),
                     build::build_module(loop_length_0_rebuilt)});
  return modules;
}

struct RoundTrip {
  std::vector<std::uint8_t> qvl;      // qvlconv(module)
  std::vector<std::uint8_t> rebuilt;  // qvl2mod(qvl)
  std::vector<std::uint8_t> again;    // qvlconv(rebuilt)
};

RoundTrip round_trip(const std::vector<std::uint8_t>& module) {
  RoundTrip trip;
  ScratchDirectory dir;
  write_bytes(dir / "song.MOD", module);
  EXPECT_EQ(run_qvlconv({"song.MOD"}, dir.path()).status, 0);
  trip.qvl = read_bytes(dir / "song.qvl");
  // Out of the way of song.mod, which is the same name where names ignore
  // letter case.
  fs::rename(dir / "song.MOD", dir / "original");
  const RunResult rebuild = run_program(QVL2MOD_PATH, {"song.qvl"}, dir.path());
  EXPECT_EQ(rebuild.status, 0) << rebuild.output;
  EXPECT_EQ(rebuild.output, "Wrote song.mod\n");
  trip.rebuilt = read_bytes(dir / "song.mod");
  fs::remove(dir / "song.qvl");
  EXPECT_EQ(run_qvlconv({"song.mod"}, dir.path()).status, 0);
  trip.again = read_bytes(dir / "song.qvl");
  return trip;
}

TEST(RoundTrip, ModulesComeBackReducedAndConvertAgainToTheSameBytes) {
  for (const RoundTripModule& m : round_trip_modules()) {
    SCOPED_TRACE(m.name);
    const RoundTrip trip = round_trip(m.module);
    EXPECT_EQ(trip.rebuilt, m.rebuilt);
    EXPECT_EQ(trip.again, trip.qvl);
  }
}

TEST(RoundTrip, EveryTruncatedConversionConvertsBackToItself) {
  // qvlconv(qvl2mod(q)) == q also for targets of damaged sources.
  const auto module = build::build_module(sweep_song());
  for (const std::size_t cut : {std::size_t{1084}, std::size_t{2000}, module.size() - 50}) {
    SCOPED_TRACE(cut);
    const RoundTrip trip = round_trip({module.begin(), module.begin() + static_cast<long>(cut)});
    EXPECT_EQ(trip.again, trip.qvl);
  }
}

TEST(Qvlinfo, ShowsTheExampleAndFindsNoProblem) {
  ScratchDirectory dir;
  ASSERT_EQ(run_qvlconv({EXAMPLE_DIR "/example.mod"}, dir.path()).status, 0);
  const RunResult run = run_program(QVLINFO_PATH, {"example.qvl"}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(
      run.output.starts_with("Quarvel module example.qvl, 7632 bytes\n"
                             "Song length: 5\n"
                             "Highest pattern: 2\n"
                             "Order list: 0 1 0 1 2\n"
                             "Sample   Offset  Length  Loop           Volume  Finetune\n"
                             "     1     3520      64  0-64              48         0\n"
                             "     2     3584     128  0-128             64         0\n"
                             "     3     3712     600  200-600           32         2\n"
                             "     4     4320    2400  no loop           64         0\n"))
      << run.output;
  EXPECT_TRUE(
      run.output.ends_with("    31     7632       0  no loop           64         0\nOK\n"));
}

TEST(Qvlinfo, ListsEveryProblem) {
  ScratchDirectory dir;
  write_bytes(dir / "song.mod", build::build_module(tiny_song()));
  ASSERT_EQ(run_qvlconv({"song.mod"}, dir.path()).status, 0);
  const auto good = read_bytes(dir / "song.qvl");

  const struct {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
    const char* problem;
  } damages[] = {
      {"paragraph", 10, 94, "  sample 2 starts at paragraph 94; the layout puts it at 93\n"},
      {"loop flag", 18, 2, "  sample 2 has loop flag 2\n"},
      {"note", 448 + 40, 37, "  1 note number above 36, at offset 488\n"},
      {"order", 312, 1, "  order position 0 names pattern 1, above the highest, 0\n"},
      // Stored length 22: sample 2 moves a paragraph on, and the file is short.
      {"length", 2, 21, "  the file has 1504 bytes; its header describes 1520\n"},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.what);
    auto bad = good;
    bad[damage.offset] = damage.value;
    write_bytes(dir / "bad.qvl", bad);
    const RunResult run = run_program(QVLINFO_PATH, {"bad.qvl"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Problems:\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(damage.problem), std::string::npos) << run.output;
  }

  for (const auto& [size, said] : {std::pair<long, std::string>{447, "447 bytes"}, {1, "1 byte"}}) {
    write_bytes(dir / "short.qvl", {good.begin(), good.begin() + size});
    const RunResult run = run_program(QVLINFO_PATH, {"short.qvl"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "short.qvl is too short for a Quarvel module: " + said +
                              ", and its header alone has 448!\n");
  }
  EXPECT_EQ(run_program(QVLINFO_PATH, {}, dir.path()).output, "Usage: qvlinfo FILE.qvl\n");
  EXPECT_EQ(run_program(QVLINFO_PATH, {"none.qvl"}, dir.path()).output,
            "Can't open none.qvl!\n" + reason_line(Reason::no_such_file));
}

TEST(Qvl2mod, NamesAndRefusals) {
  ScratchDirectory dir;
  write_bytes(dir / "song.MOD", build::build_module(tiny_song()));
  ASSERT_EQ(run_qvlconv({"song.MOD"}, dir.path()).status, 0);
  const auto qvl = read_bytes(dir / "song.qvl");
  const std::vector<std::uint8_t> keep = {'k', 'e', 'e', 'p'};
  fs::create_directory(dir / "out");

  // The default name never replaces a file; an explicit one does.
  write_bytes(dir / "song.mod", keep);
  RunResult run = run_program(QVL2MOD_PATH, {"song.qvl"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "song.mod exists; name it as OUT to replace it!\n");
  EXPECT_EQ(read_bytes(dir / "song.mod"), keep);
  run = run_program(QVL2MOD_PATH, {"song.qvl", "song.mod"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(read_bytes(dir / "song.mod"), build::build_module(tiny_song_rebuilt()));

  // Never over its own input, by any name.
  fs::create_symlink("song.qvl", dir / "link.mod");
  run = run_program(QVL2MOD_PATH, {"song.qvl", "link.mod"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "Can't overwrite the source link.mod!\n");
  EXPECT_EQ(read_bytes(dir / "song.qvl"), qvl);

  // Into another directory, with no temporary file left anywhere.
  run = run_program(QVL2MOD_PATH, {"song.qvl", "out/x.mod"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ScratchDirectory::entries_of(dir / "out"), std::vector<std::string>{"x.mod"});

  // A failed write leaves nothing.
  if (!kWindowsPrograms) {  // Windows has no file size limit
    run = run_program(QVL2MOD_PATH, {"song.qvl", "y.mod"}, dir.path(), rlim_t{1000});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.output, "Can't write y.mod!\n" + reason_line(Reason::file_too_large));
    EXPECT_FALSE(fs::exists(dir / "y.mod"));
  }

  write_bytes(dir / "short.qvl", {qvl.begin(), qvl.begin() + 100});
  run = run_program(QVL2MOD_PATH, {"short.qvl", "z.mod"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "short.qvl is not a Quarvel module!\n");
  EXPECT_EQ(run_program(QVL2MOD_PATH, {}, dir.path()).output,
            "Usage: qvl2mod FILE.qvl [OUT.mod]\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.mod", "out", "short.qvl", "song.MOD",
                                                     "song.mod", "song.qvl"}));
}

TEST(Qvl2mod, DamagedModuleIsRebuiltAsFarAsItGoes) {
  ScratchDirectory dir;
  write_bytes(dir / "song.MOD", build::build_module(tiny_song()));
  ASSERT_EQ(run_qvlconv({"song.MOD"}, dir.path()).status, 0);
  auto qvl = read_bytes(dir / "song.qvl");
  qvl[448 + 4] = 99;            // a note number no table has
  qvl.resize(qvl.size() - 20);  // sample 2, 6 bytes at 1488, is gone
  write_bytes(dir / "bad.qvl", qvl);
  const RunResult run = run_program(QVL2MOD_PATH, {"bad.qvl"}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            "Warning: bad.qvl does not match its own layout (qvlinfo lists how); rebuilding what "
            "it holds\n"
            "Warning: 1 note number above 36 was written as no note\n"
            "Warning: 6 bytes missing behind the end of the file were written as silence\n"
            "Wrote bad.mod\n");
  const auto rebuilt = read_bytes(dir / "bad.mod");
  ASSERT_EQ(rebuilt.size(), 1084U + 1024 + 4 + 6);
  EXPECT_EQ(rebuilt[1084 + 5], 0);            // no note: period 0
  EXPECT_EQ(rebuilt[rebuilt.size() - 1], 0);  // sample 2's last byte, silence
}

TEST(Listening, RebuiltSongsSoundTheSameInARealPlayer) {
  if (!player_installed()) {
    GTEST_SKIP() << "openmpt123 is not installed (Debian package openmpt123)";
  }
  for (const RoundTripModule& m : round_trip_modules()) {
    SCOPED_TRACE(m.name);
    ScratchDirectory dir;
    write_bytes(dir / "original.mod", m.module);
    write_bytes(dir / "reduced.mod", m.rebuilt);
    write_bytes(dir / "rebuilt.mod", round_trip(m.module).rebuilt);
    const auto reduced_audio = render_with_player(dir / "reduced.mod");
    const auto rebuilt_audio = render_with_player(dir / "rebuilt.mod");
    ASSERT_TRUE(reduced_audio && rebuilt_audio);
    ASSERT_GT(reduced_audio->size(), 44100U);  // more than a quarter second of sound
    EXPECT_TRUE(*reduced_audio == *rebuilt_audio);
    if (m.name == "example" || m.name == "loop-length-0") {
      // The example loses nothing audible at all: not even its title and
      // names are heard. A loop length of 0 is lost, and heard.
      const auto original_audio = render_with_player(dir / "original.mod");
      ASSERT_TRUE(original_audio);
      EXPECT_EQ(*original_audio == *rebuilt_audio, m.name == "example");
    }
  }
}

}  // namespace
}  // namespace qvl::testing
