// 15-sample Soundtracker modules through the built programs: which files are
// taken for one and which are not, what the target holds, and the song as a
// real player renders the original and the module rebuilt from the target.
#include <gtest/gtest.h>
#include <functional>

#include "e2e_fixtures.h"
#include "largest_module.h"
#include "player.h"
#include "program_runner.h"
#include "protracker/soundtracker.h"
#include "quarvel/header.h"
#include "quarvel/layout.h"
#include "recognise/evidence.h"

namespace qvl::testing {
namespace {

namespace fs = std::filesystem;
using Dialect = SoundtrackerDialect;

// A triangle wave of the given period, as signed bytes.
std::vector<std::uint8_t> triangle(std::size_t count, unsigned period, int amplitude) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) {
    const int phase = static_cast<int>(i % period);
    const int half = static_cast<int>(period / 2);
    const int level = phase < half ? phase : static_cast<int>(period) - phase;
    bytes[i] = static_cast<std::uint8_t>(amplitude * (2 * level - half) / half);
  }
  return bytes;
}

// Three samples (a one-shot, one looping from byte 301, a short one-shot)
// and two patterns played 0 1 0, notes on every row of channel 0; effects
// go on channel 3. Sample names carry disk names, as the first trackers
// wrote them.
build::ModuleSpec soundtracker_song() {
  build::ModuleSpec spec;
  spec.fifteen_samples = true;
  spec.title = "old song";
  spec.samples[0].name = "st-01:bass";
  build::set_sample_data(spec.samples[0], triangle(2400, 40, 90));
  spec.samples[1].name = "st-01:strings";
  spec.samples[1].volume = 48;
  build::set_sample_data(spec.samples[1], triangle(1200, 24, 70));
  build::set_byte_loop(spec.samples[1], 301, 600);
  spec.samples[2].name = "st-02:hihat";
  spec.samples[2].volume = 40;
  build::set_sample_data(spec.samples[2], triangle(300, 6, 50));
  for (unsigned p = 0; p < 2; ++p) {
    build::Pattern pattern{};
    for (unsigned row = 0; row < 64; ++row) {
      build::put_cell(pattern, row, 0,
                      build::encode_cell(PeriodTable[(row + 5 * p) % 24], 1, 0, 0));
      if (row % 8 == 0) {
        build::put_cell(pattern, row, 1, build::encode_cell(PeriodTable[12 + row / 8], 2, 0, 0));
      }
      if (row % 4 == 2) {
        build::put_cell(pattern, row, 2, build::encode_cell(PeriodTable[30], 3, 0, 0));
      }
    }
    spec.patterns.push_back(pattern);
  }
  spec.song_length = 3;
  spec.orders = {0, 1, 0};
  return spec;
}

// Puts effects on channel 3 of both patterns, each on a note of sample 1.
struct PlacedEffect {
  unsigned row;
  std::uint8_t effect;
  std::uint8_t parameter;
};

void put_effects(build::ModuleSpec& spec, std::initializer_list<PlacedEffect> effects) {
  for (build::Pattern& pattern : spec.patterns) {
    for (const PlacedEffect& e : effects) {
      build::put_cell(pattern, e.row, 3, build::encode_cell(404, 1, e.effect, e.parameter));
    }
  }
}

// One song per dialect, each with the effects that tell it and that it
// numbers its own way.
build::ModuleSpec ultimate_song() {
  auto spec = soundtracker_song();
  put_effects(spec, {{4, 0x1, 0x37},
                     {12, 0x2, 0x03},
                     {20, 0x2, 0x20},
                     {28, 0x0, 0x02},
                     {36, 0x4, 0x44},
                     {44, 0x1, 0x47}});
  return spec;
}

build::ModuleSpec early_song() {
  auto spec = soundtracker_song();
  put_effects(spec, {{4, 0xC, 0xC0},
                     {10, 0xD, 0x02},
                     {20, 0xD, 0x02},
                     {30, 0xD, 0x20},
                     {40, 0xE, 0x03},
                     {50, 0xF, 0x24},
                     {56, 0x1, 0x10}});
  return spec;
}

build::ModuleSpec middle_song() {
  auto spec = soundtracker_song();
  build::set_sample_data(spec.samples[0],
                         triangle(10002, 40, 90));  // longer than the first allowed
  put_effects(spec, {{4, 0xD, 0x02},
                     {20, 0xD, 0x02},
                     {30, 0xD, 0x20},
                     {40, 0xE, 0x01},
                     {44, 0xE, 0x02},
                     {50, 0xC, 0x30}});
  return spec;
}

build::ModuleSpec late_song() {
  auto spec = soundtracker_song();
  put_effects(spec, {{4, 0xC, 0x50},
                     {8, 0xE, 0x02},
                     {12, 0xF, 0x13},
                     {16, 0x3, 0x08},
                     {20, 0xA, 0x01},
                     {40, 0xD, 0x10}});
  return spec;
}

// The tempo byte asks for a slower song.
build::ModuleSpec tempo_song() {
  auto spec = ultimate_song();
  spec.tempo = 100;
  return spec;
}

struct Fixture {
  const char* name;
  std::function<build::ModuleSpec()> song;
  Dialect dialect;
  const char* report_name;  // as the report names the dialect
  const char* player_name;  // how openmpt123's "Tracker" line starts for it
};

const Fixture kFixtures[] = {
    {"ultimate", ultimate_song, Dialect::ultimate, "Ultimate Soundtracker",
     "Ultimate Soundtracker"},
    {"early", early_song, Dialect::early, "Soundtracker II to VI", "Defjam Soundtracker III"},
    {"middle", middle_song, Dialect::middle, "Soundtracker IX or Master Soundtracker",
     "Master Soundtracker"},
    {"late", late_song, Dialect::late, "Soundtracker 2", "SoundTracker 2.0 / 2.1 / 2.2"},
    {"tempo", tempo_song, Dialect::ultimate, "Ultimate Soundtracker", "Ultimate Soundtracker 1.8"},
};

// What real Soundtracker modules hold, as seen in files from public
// collections that players read as such modules. Each is built on a song of
// the table above.
struct RealFileCase {
  const char* what;
  std::function<build::ModuleSpec()> song;
  std::function<void(std::vector<std::uint8_t>&)> change_bytes;
};

build::ModuleSpec with_junk_text() {
  auto spec = ultimate_song();
  spec.title = "\x13\x88";  // a game's own mark
  spec.samples[0].name = "niceblok\r\r";
  spec.samples[1].name = std::string("st-01:strings\0\x7F\x01\xFF", 17);
  spec.samples[2].name = "hihat1\re\r";
  spec.samples[3].name = "\xB7";  // a random first byte, then zeros
  return spec;
}

build::ModuleSpec with_odd_loops() {
  auto spec = ultimate_song();
  // An empty sample whose loop fields were left behind, and played.
  spec.samples[5].loop_start_words = 20;
  spec.samples[5].loop_length_words = 10;
  build::put_cell(spec.patterns[0], 60, 3, build::encode_cell(404, 6, 0, 0));
  // A loop that ends at byte 9894 of a sample of 5300.
  build::set_sample_data(spec.samples[1], triangle(5300, 24, 70));
  build::set_byte_loop(spec.samples[1], 1000, 9894 - 1000);
  return spec;
}

// A loop of the given words at the start of the 2400-byte bass.
std::function<build::ModuleSpec()> with_loop_at_start(std::function<build::ModuleSpec()> song,
                                                      std::uint32_t words) {
  return [song, words] {
    auto spec = song();
    build::set_byte_loop(spec.samples[0], 0, 2 * words);
    return spec;
  };
}

void add_bytes(std::vector<std::uint8_t>& module, std::initializer_list<std::uint8_t> start,
               std::size_t count) {
  const std::size_t end = module.size() + count;
  module.insert(module.end(), start);
  module.resize(end, 0x1A);
}

const RealFileCase kRealFileCases[] = {
    {"junk in the title and names", with_junk_text, nullptr},
    {"an empty sample with a loop, a loop past its sample's end", with_odd_loops, nullptr},
    {"2 bytes behind the samples", ultimate_song,
     [](auto& module) { add_bytes(module, {0x1A}, 2); }},
    {"8 KiB of AmigaDOS hunk data behind the samples", middle_song,
     [](auto& module) {
       add_bytes(module, {0x00, 0x00, 0x03, 0xEC}, 8192);
     }},
    // 6548 bytes less 7 %: the hi-hat and the strings behind their loop.
    {"7 % of the sample data cut", ultimate_song,
     [](auto& module) { module.resize(module.size() - module.size() * 7 / 100); }},
    {"a 2-word loop at the start", with_loop_at_start(ultimate_song, 2), nullptr},
    {"a 4-word loop at the start", with_loop_at_start(middle_song, 4), nullptr},
    {"a 5-word loop at the start", with_loop_at_start(ultimate_song, 5), nullptr},
};

std::vector<std::uint8_t> build_case(const RealFileCase& c) {
  auto module = build::build_module(c.song());
  if (c.change_bytes) {
    c.change_bytes(module);
  }
  return module;
}

// The 15-sample reading alone, whatever the signature bytes say.
bool taken_for_soundtracker(const std::vector<std::uint8_t>& bytes) {
  SourceHeader header;
  return weigh(soundtracker_evidence(bytes, bytes.size(), header)) == Weight::certain;
}

std::string conversion_report(const std::vector<std::uint8_t>& module) {
  ScratchDirectory dir;
  write_bytes(dir / "old.mod", module);
  return run_qvlconv({"old.mod"}, dir.path()).output;
}

bool converted_as_soundtracker(const std::vector<std::uint8_t>& module) {
  return conversion_report(module).find("15-sample Soundtracker") != std::string::npos;
}

TEST(Soundtracker, EachDialectIsRecognisedAndReported) {
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.name);
    const auto module = build::build_module(fixture.song());
    ASSERT_TRUE(taken_for_soundtracker(module));
    const std::string tempo_warning =
        fixture.song().tempo == 120 ? ""
                                    : "Warning: tempo byte 100 asks for a tempo other than the "
                                      "default; the song will play at the default tempo\n";
    EXPECT_EQ(conversion_report(module),
              std::string(kBanner) +
                  "Processing song old song\n"
                  "Song includes following samples:\n"
                  "1: st-01:bass\n"
                  "2: st-01:strings\n"
                  "3: st-02:hihat\n"
                  "\n"
                  "The source is a 15-sample Soundtracker module, with " +
                  fixture.report_name + " effects\n" + tempo_warning +
                  "Converting sample data...\n"
                  "Converting patterns...\n"
                  "Converting samples...\n"
                  "Done.\n");
  }
}

TEST(Soundtracker, WhatRealFilesHoldIsTaken) {
  for (const RealFileCase& c : kRealFileCases) {
    SCOPED_TRACE(c.what);
    const auto module = build_case(c);
    EXPECT_TRUE(taken_for_soundtracker(module));
    ScratchDirectory dir;
    write_bytes(dir / "old.mod", module);
    const RunResult run = run_qvlconv({"old.mod"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("\nThe source is a 15-sample Soundtracker module"), std::string::npos)
        << run.output;
    EXPECT_TRUE(run.output.ends_with("\nDone.\n")) << run.output;
  }
}

TEST(Soundtracker, TargetKeepsWhatIsHeardInProTrackersNumbers) {
  ScratchDirectory dir;
  const auto spec = ultimate_song();
  write_bytes(dir / "old.mod", build::build_module(spec));
  ASSERT_EQ(run_qvlconv({"old.mod"}, dir.path()).status, 0);
  const auto qvl = read_bytes(dir / "old.qvl");
  const std::uint32_t block = sample_block_offset(1);
  // 2400 bytes of bass, the 600 heard bytes of the strings (from byte 301),
  // 8 bytes of alignment and 300 of hi-hat; the empty samples behind them
  // start on the next paragraph.
  ASSERT_EQ(qvl.size(), block + 2400 + 600 + 8 + 300 + 4);
  const auto record = [&](std::size_t i) {
    return decode_sample_record(
        std::span(qvl).subspan(i * kSampleRecordSize).first<kSampleRecordSize>());
  };
  EXPECT_EQ(record(1).last_index, 599);
  EXPECT_EQ(record(1).loop_distance, 600);
  EXPECT_EQ(record(1).loop_flag, 1);
  EXPECT_EQ(record(2).last_index, 299);
  for (std::size_t i = 3; i < kSampleCount; ++i) {
    EXPECT_EQ(record(i).last_index, 0);
    EXPECT_EQ(record(i).start_paragraph, qvl.size() / 16);
  }
  const auto& strings = spec.samples[1].data;
  for (std::size_t k = 0; k < 600; ++k) {
    ASSERT_EQ(qvl[block + 2400 + k], flip_sample_sign(strings[301 + 599 - k])) << k;
  }
  // Channel 3 of pattern 0, rows 4 to 44: the arpeggio, the slides up and
  // down, no arpeggio of 2, no vibrato, the second chord.
  const auto effect_at = [&](unsigned row) {
    const std::size_t at = kTargetHeaderSize + (row * 4 + 3) * 4;
    return std::array<std::uint8_t, 2>{qvl[at + 2], qvl[at + 3]};
  };
  EXPECT_EQ(effect_at(4), (std::array<std::uint8_t, 2>{0x0, 0x37}));
  EXPECT_EQ(effect_at(12), (std::array<std::uint8_t, 2>{0x1, 0x03}));
  EXPECT_EQ(effect_at(20), (std::array<std::uint8_t, 2>{0x2, 0x02}));
  EXPECT_EQ(effect_at(28), (std::array<std::uint8_t, 2>{0x0, 0x00}));
  EXPECT_EQ(effect_at(36), (std::array<std::uint8_t, 2>{0x0, 0x00}));
  EXPECT_EQ(effect_at(44), (std::array<std::uint8_t, 2>{0x0, 0x47}));
  EXPECT_EQ(run_program(QVLINFO_PATH, {"old.qvl"}, dir.path()).status, 0);
}

TEST(Soundtracker, CutFileIsConvertedWithSilence) {
  auto module = build::build_module(ultimate_song());
  const std::size_t whole = module.size();
  module.resize(whole - whole / 40);
  ASSERT_TRUE(taken_for_soundtracker(module));
  const std::string report = conversion_report(module);
  EXPECT_NE(report.find("15-sample"), std::string::npos);
  EXPECT_NE(report.find("Warning: the source ends early; the missing bytes were converted as "
                        "silence\n"),
            std::string::npos);
  EXPECT_NE(report.find("Done.\n"), std::string::npos);
}

// A size that 31-sample modules of 4 and 6 channels with the same header
// bytes would have. Two patterns and 15000 sample bytes put those sizes 540
// and 28 bytes below the 15-sample size, within what a cut file may lack.
TEST(Soundtracker, NotWhenThe31SampleReadingFitsExactly) {
  auto spec = soundtracker_song();
  build::set_sample_data(spec.samples[0], triangle(13500, 40, 90));
  for (build::Pattern& pattern : spec.patterns) {  // keep rows 0 to 31 clear
    std::fill(pattern.begin(), pattern.begin() + 512, 0);
  }
  const auto module = build::build_module(spec);
  const auto cut = [&](std::size_t bytes) {
    return std::vector<std::uint8_t>(module.begin(), module.end() - static_cast<long>(bytes));
  };
  EXPECT_TRUE(taken_for_soundtracker(module));
  EXPECT_FALSE(taken_for_soundtracker(cut(540)));
  EXPECT_TRUE(taken_for_soundtracker(cut(541)));
  EXPECT_FALSE(taken_for_soundtracker(cut(28)));
  EXPECT_TRUE(taken_for_soundtracker(cut(27)));
}

// One condition of the rule broken or stretched each: what real files hold
// is taken, a step beyond it is not, and a file that is not taken is read
// as a 31-sample module with an unknown signature or refused.
TEST(Soundtracker, NearMisses) {
  using Spec = build::ModuleSpec;
  using Bytes = std::vector<std::uint8_t>;
  const auto foreign_cells = [](unsigned count) {
    return [count](Spec& s) {
      for (unsigned i = 0; i < count; ++i) {
        build::put_cell(s.patterns[1], i / 2, 2 + i % 2, build::encode_cell(0, 16, 0, 0));
      }
    };
  };
  const struct {
    const char* what;
    std::function<void(Spec&)> change_spec;
    std::function<void(Bytes&)> change_bytes;
    bool taken;
  } cases[] = {
      {"as built", nullptr, nullptr, true},
      // Text is weak evidence: real files hold junk there.
      {"a control byte in the title", [](Spec& s) { s.title = "old\x01song"; }, nullptr, true},
      {"a control byte behind the title's end",
       [](Spec& s) { s.title = std::string("old\0\x01", 5); }, nullptr, true},
      {"a byte above 0x7E in a name", [](Spec& s) { s.samples[4].name = "caf\xe9"; }, nullptr,
       true},
      {"a finetune", [](Spec& s) { s.samples[2].finetune = 1; }, nullptr, false},
      {"volume 65", [](Spec& s) { s.samples[2].volume = 65; }, nullptr, false},
      // The header of a sample without bytes is not looked at.
      {"finetune and volume 32 without bytes",
       [](Spec& s) {
         s.samples[7].finetune = 32;
         s.samples[7].volume = 32;
       },
       nullptr, true},
      {"volume 64", [](Spec& s) { s.samples[2].volume = 64; }, nullptr, true},
      {"a sample of 32769 words",
       [](Spec& s) { build::set_sample_data(s.samples[2], Bytes(65538)); }, nullptr, false},
      {"a sample of 32768 words",
       [](Spec& s) { build::set_sample_data(s.samples[2], Bytes(65536)); }, nullptr, true},
      {"a loop ending behind its sample",
       [](Spec& s) { build::set_byte_loop(s.samples[1], 602, 600); }, nullptr, true},
      {"a loop ending with its sample",
       [](Spec& s) { build::set_byte_loop(s.samples[1], 600, 600); }, nullptr, true},
      {"a loop of one word anywhere", [](Spec& s) { build::set_byte_loop(s.samples[1], 5000, 2); },
       nullptr, true},
      {"every volume 0",
       [](Spec& s) {
         for (auto& sample : s.samples) {
           sample.volume = 0;
         }
       },
       nullptr, false},
      {"no sample bytes",
       [](Spec& s) {
         for (auto& sample : s.samples) {
           build::set_sample_data(sample, {});
           sample.loop_length_words = 1;
         }
       },
       nullptr, false},
      {"song length 0", [](Spec& s) { s.song_length = 0; }, nullptr, false},
      {"song length 129", [](Spec& s) { s.song_length = 129; }, nullptr, false},
      {"song length 128", [](Spec& s) { s.song_length = 128; }, nullptr, true},
      {"tempo byte 221", [](Spec& s) { s.tempo = 221; }, nullptr, false},
      {"tempo byte 220", [](Spec& s) { s.tempo = 220; }, nullptr, true},
      {"order entry 64 behind the song", [](Spec& s) { s.orders[127] = 64; }, nullptr, false},
      {"25 cells of sample 16", foreign_cells(25), nullptr, false},
      {"24 cells of sample 16", foreign_cells(24), nullptr, true},
      {"25 periods off the table",
       [](Spec& s) {
         for (unsigned row = 0; row < 25; ++row) {
           build::put_cell(s.patterns[0], row, 0, build::encode_cell(430, 1, 0, 0));
         }
       },
       nullptr, false},
      {"one byte more", nullptr, [](Bytes& b) { b.push_back(0); }, true},
      {"8 KiB more", nullptr, [](Bytes& b) { b.resize(b.size() + 8192, 0x1A); }, true},
      {"8 KiB and a byte more", nullptr, [](Bytes& b) { b.resize(b.size() + 8193, 0x1A); }, false},
      // 3900 sample bytes in 6548: an eighth of them (487) is more than a
      // 32nd of the whole (204).
      {"cut by an eighth of the sample data", nullptr, [](Bytes& b) { b.resize(b.size() - 487); },
       true},
      {"cut by more than an eighth of the sample data", nullptr,
       [](Bytes& b) { b.resize(b.size() - 488); }, false},
      {"shorter than a header and a pattern", nullptr, [](Bytes& b) { b.resize(1623); }, false},
      {"a pattern named behind the song, not held", [](Spec& s) { s.orders[5] = 2; }, nullptr,
       true},
      {"a pattern named behind the song, held",
       [](Spec& s) {
         s.orders[5] = 2;
         s.patterns.push_back(s.patterns[0]);
       },
       nullptr, true},
      {"a pattern named behind the song, half held",
       [](Spec& s) {
         s.orders[5] = 2;
         s.samples[14].data.resize(512);  // 512 bytes more, no sample's
       },
       nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Spec spec = soundtracker_song();
    if (c.change_spec) {
      c.change_spec(spec);
    }
    Bytes module = build::build_module(spec);
    if (c.change_bytes) {
      c.change_bytes(module);
    }
    EXPECT_EQ(taken_for_soundtracker(module), c.taken);
    if (!c.taken) {
      // Today's reading: a 31-sample module with an unknown signature, or
      // one too short for a header.
      const std::string report = conversion_report(module);
      EXPECT_TRUE(report.find("Warning: unknown signature") != std::string::npos ||
                  report.find("is not a ProTracker module!") != std::string::npos)
          << report;
      EXPECT_EQ(report.find("15-sample"), std::string::npos);
    }
  }
}

// Only a file whose signature is unknown is looked at, and only when its
// size is known.
TEST(Soundtracker, OnlyWithoutASignatureAndTheSameFromAPipe) {
  auto module = build::build_module(ultimate_song());
  auto signed_module = module;
  std::copy_n("M.K.", 4, signed_module.begin() + kSignatureOffset);
  EXPECT_FALSE(converted_as_soundtracker(signed_module));

  // A pipe is read whole before it is converted, so its size is known and
  // it is recognised as the file of the same bytes is.
  if (kWindowsPrograms) {
    GTEST_SKIP() << kNoWindowsForm << "a FIFO";
  }
  ScratchDirectory dir;
  write_bytes(dir / "old.mod", module);
  const RunResult file = run_qvlconv({"old.mod"}, dir.path());
  const auto file_target = read_bytes(dir / "old.qvl");
  const RunResult piped =
      run_program("/bin/sh",
                  {"-c", std::string("mkfifo pipe.mod && (cat old.mod > pipe.mod &) && ") +
                             QVLCONV_PATH + " pipe.mod"},
                  dir.path());
  EXPECT_NE(piped.output.find("15-sample"), std::string::npos) << piped.output;
  EXPECT_EQ(piped.output, file.output);
  EXPECT_EQ(read_bytes(dir / "pipe.qvl"), file_target);
}

TEST(Soundtracker, No31SampleModuleIsTakenForOne) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> modules;
  modules.emplace_back("example", read_bytes(EXAMPLE_DIR "/example.mod"));
  for (const char* signature : {"M.K.", "????", "\0\0\0\0"}) {
    for (auto spec : {tiny_song(), sweep_song()}) {
      spec.signature = std::string(signature, 4);
      modules.emplace_back(spec.title + " " + signature, build::build_module(spec));
    }
  }
  modules.emplace_back("largest", build::build_module(build::largest_module()));
  // Cut short anywhere, as the truncation tests cut them.
  for (auto spec : {tiny_song(), sweep_song()}) {
    spec.signature = "????";
    const auto whole = build::build_module(spec);
    for (std::size_t size = kSourceHeaderSize; size < whole.size(); size += 37) {
      modules.emplace_back(
          spec.title + " cut to " + std::to_string(size),
          std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size)));
    }
  }
  ScratchDirectory dir;
  ASSERT_EQ(run_program(MAKE_SEEDS_PATH, {"mod", dir.path().string()}, dir.path()).status, 0);
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("soundtracker-", 0) != 0) {
      modules.emplace_back(name, read_bytes(entry.path()));
    }
  }
  for (const auto& [name, module] : modules) {
    EXPECT_FALSE(taken_for_soundtracker(module)) << name;
  }
  // ...and the seeds meant as 15-sample modules are.
  EXPECT_TRUE(taken_for_soundtracker(read_bytes(dir / "soundtracker-ultimate.mod")));
  EXPECT_TRUE(taken_for_soundtracker(read_bytes(dir / "soundtracker-late.mod")));
}

// The player reads the original as a Soundtracker module, in the dialect the
// converter saw, and renders it exactly as it renders the module rebuilt from
// the target. The tempo byte is the one thing a Quarvel module cannot keep:
// the rebuilt song sounds as the original does with the default tempo byte.
TEST(Listening, SoundtrackerModulesSoundTheSameRebuilt) {
  if (!player_installed()) {
    GTEST_SKIP() << "openmpt123 is not installed (Debian package openmpt123)";
  }
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.name);
    ScratchDirectory dir;
    const auto spec = fixture.song();
    write_bytes(dir / "old.mod", build::build_module(spec));
    ASSERT_EQ(run_qvlconv({"old.mod"}, dir.path()).status, 0);
    ASSERT_EQ(run_program(QVL2MOD_PATH, {"old.qvl", "rebuilt.mod"}, dir.path()).status, 0);
    EXPECT_EQ(player_info(dir / "old.mod", "Type.......: "), "stk (Soundtracker)");
    const std::string tracker = player_info(dir / "old.mod", "Tracker....: ");
    EXPECT_EQ(tracker.rfind(fixture.player_name, 0), 0U) << tracker;
    EXPECT_EQ(player_info(dir / "rebuilt.mod", "Type.......: ").rfind("mod ", 0), 0U);

    const auto original = render_with_player(dir / "old.mod");
    const auto rebuilt = render_with_player(dir / "rebuilt.mod");
    ASSERT_TRUE(original && rebuilt);
    ASSERT_GT(original->size(), 44100U * 4);  // more than a second of sound
    if (spec.tempo == kSoundtrackerDefaultTempo) {
      EXPECT_TRUE(*original == *rebuilt);
    } else {
      auto at_default = spec;
      at_default.tempo = kSoundtrackerDefaultTempo;
      write_bytes(dir / "default.mod", build::build_module(at_default));
      const auto default_tempo = render_with_player(dir / "default.mod");
      ASSERT_TRUE(default_tempo);
      EXPECT_NE(original->size(), rebuilt->size());
      EXPECT_TRUE(*default_tempo == *rebuilt);
    }
  }
}

// The player reads each as a Soundtracker module and renders it exactly as
// it renders the module rebuilt from the target.
TEST(Listening, WhatRealFilesHoldSoundsAsThePlayerReadsIt) {
  if (!player_installed()) {
    GTEST_SKIP() << "openmpt123 is not installed (Debian package openmpt123)";
  }
  for (const RealFileCase& c : kRealFileCases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory dir;
    write_bytes(dir / "old.mod", build_case(c));
    ASSERT_EQ(run_qvlconv({"old.mod"}, dir.path()).status, 0);
    ASSERT_EQ(run_program(QVL2MOD_PATH, {"old.qvl", "rebuilt.mod"}, dir.path()).status, 0);
    EXPECT_EQ(player_info(dir / "old.mod", "Type.......: "), "stk (Soundtracker)");
    const auto original = render_with_player(dir / "old.mod");
    const auto rebuilt = render_with_player(dir / "rebuilt.mod");
    ASSERT_TRUE(original && rebuilt);
    ASSERT_GT(original->size(), 44100U * 4);
    EXPECT_TRUE(*original == *rebuilt);
  }
}

// Every tempo byte a module may have: qvlconv warns exactly for the values
// at which the player plays the song at another speed than the default.
TEST(Listening, TempoWarningExactlyWhereThePlayerChangesTheSpeed) {
  if (!player_installed()) {
    GTEST_SKIP() << "openmpt123 is not installed (Debian package openmpt123)";
  }
  ScratchDirectory dir;
  auto spec = ultimate_song();
  write_bytes(dir / "default.mod", build::build_module(spec));
  const std::string default_length = player_info(dir / "default.mod", "Duration...: ");
  ASSERT_FALSE(default_length.empty());
  std::vector<int> warned;
  std::vector<int> other_speed;
  for (int tempo = 0; tempo <= 220; ++tempo) {
    spec.tempo = static_cast<std::uint8_t>(tempo);
    write_bytes(dir / "old.mod", build::build_module(spec));
    if (player_info(dir / "old.mod", "Duration...: ") != default_length) {
      other_speed.push_back(tempo);
    }
    const RunResult run = run_qvlconv({"old.mod"}, dir.path());
    ASSERT_EQ(run.status, 0);
    if (run.output.find("Warning: tempo byte") != std::string::npos) {
      warned.push_back(tempo);
    }
  }
  EXPECT_EQ(warned, other_speed);
  EXPECT_EQ(warned.size(), 219U);  // all but 0 and 120
}

}  // namespace
}  // namespace qvl::testing
