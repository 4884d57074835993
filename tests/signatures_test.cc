// Modules whose signature names another layout than the plain 4-channel one:
// rows of 1 to 3 channels, Digital Tracker's bytes behind its mark, and the
// header stored as swapped words. Each is converted into the target that the
// same song in the plain 4-channel layout gives; wider ones are refused.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <numeric>

#include "e2e_fixtures.h"
#include "program_runner.h"

namespace qvl::testing {
namespace {

namespace fs = std::filesystem;

// A song of two patterns in the given layout, in the form that qvlconv and
// qvl2mod give back unchanged: no title or names, restart byte 127, every
// sample stored whole, table notes only. Its cells fill the first `channels`
// channels; loops are not tiny and do not start at 0 where one could mistake
// them for ProTracker's one-shot loops.
build::ModuleSpec layout_song(std::size_t channels, const std::string& signature) {
  build::ModuleSpec spec;
  spec.signature = signature;
  spec.channels = channels;
  std::vector<std::uint8_t> sine(256);
  for (std::size_t i = 0; i < sine.size(); ++i) {
    sine[i] = static_cast<std::uint8_t>(
        std::lround(100 * std::sin(std::numbers::pi * static_cast<double>(i) / 16)));
  }
  build::set_sample_data(spec.samples[0], sine);
  build::set_loop(spec.samples[0], 0, 256);
  std::vector<std::uint8_t> saw(400);
  for (std::size_t i = 0; i < saw.size(); ++i) {
    saw[i] = static_cast<std::uint8_t>(static_cast<int>(i * 5 % 200) - 100);
  }
  build::set_sample_data(spec.samples[1], saw);
  spec.samples[1].volume = 54;
  std::vector<std::uint8_t> square(128);
  for (std::size_t i = 0; i < square.size(); ++i) {
    square[i] = static_cast<std::uint8_t>((i / 16) % 2 != 0 ? 80 : -80);
  }
  build::set_sample_data(spec.samples[2], square);
  build::set_loop(spec.samples[2], 32, 96);
  spec.samples[2].volume = 44;

  unsigned n = 0;
  for (unsigned p = 0; p < 2; ++p) {
    build::Pattern pattern{};
    for (unsigned row = 0; row < kRowCount; ++row) {
      for (unsigned channel = 0; channel < channels; ++channel, ++n) {
        if ((row + channel + p) % 3 == 0) {
          const bool volume = n % 5 == 0;
          build::put_cell(
              pattern, row, channel,
              build::encode_cell(PeriodTable[n * 7 % 36], static_cast<std::uint8_t>(1 + n % 3),
                                 volume ? 0xC : 0, volume ? 0x30 : 0));
        }
      }
    }
    spec.patterns.push_back(pattern);
  }
  spec.song_length = 2;
  spec.orders[1] = 1;
  return spec;
}

// The same song as a plain 4-channel "M.K." module: the channels a narrow
// layout lacks are empty.
build::ModuleSpec plain(build::ModuleSpec spec) {
  spec.signature = "M.K.";
  spec.channels = kChannelCount;
  spec.extra_header.clear();
  spec.swapped_start = false;
  return spec;
}

// qvlconv's report and status for module, and its target (empty when there
// is none), which qvlinfo must find sound. dir keeps the files.
RunResult convert(const std::vector<std::uint8_t>& module, std::vector<std::uint8_t>& target,
                  const ScratchDirectory& dir = ScratchDirectory()) {
  write_bytes(dir / "SONG.MOD", module);
  RunResult run = run_qvlconv({"SONG.MOD"}, dir.path());
  target.clear();
  if (fs::exists(dir / "SONG.qvl")) {
    target = read_bytes(dir / "SONG.qvl");
    const RunResult info = run_program(QVLINFO_PATH, {"SONG.qvl"}, dir.path());
    EXPECT_TRUE(info.output.ends_with("\nOK\n")) << info.output;
  }
  return run;
}

// Converts module and the same song in the plain layout (plain_module), and
// expects the same report and the same target of both.
void expect_converted_as(const std::vector<std::uint8_t>& module,
                         const std::vector<std::uint8_t>& plain_module) {
  std::vector<std::uint8_t> target;
  std::vector<std::uint8_t> plain_target;
  const RunResult run = convert(module, target);
  const RunResult plain_run = convert(plain_module, plain_target);
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(plain_run.status, 0);
  EXPECT_EQ(run.output, plain_run.output);  // no warning either
  EXPECT_EQ(target, plain_target);
}

// Variants of a song that the pattern count depends on: as it is, with a
// pattern named only behind the song length that the file holds, and with
// one that it does not hold (the file's exact size says so).
std::vector<std::pair<std::string, build::ModuleSpec>> variants(const build::ModuleSpec& spec) {
  std::vector<std::pair<std::string, build::ModuleSpec>> all = {{"as is", spec}};
  auto hidden = spec;
  hidden.orders[2] = 2;
  hidden.patterns.push_back(spec.patterns[1]);
  all.emplace_back("hidden pattern", hidden);
  auto played_only = spec;
  played_only.orders[2] = 5;
  all.emplace_back("played only", played_only);
  return all;
}

struct LayoutCase {
  const char* signature;
  std::size_t channels;
};

constexpr LayoutCase kNarrowCases[] = {
    {"1CHN", 1}, {"2CHN", 2}, {"3CHN", 3}, {"TDZ1", 1},
    {"TDZ2", 2}, {"TDZ3", 3}, {"02CH", 2}, {"03CN", 3},
};

TEST(Layouts, NarrowModulesConvertAsTheSameSongInFourChannels) {
  for (const LayoutCase& layout : kNarrowCases) {
    for (const auto& [variant, spec] : variants(layout_song(layout.channels, layout.signature))) {
      SCOPED_TRACE(std::string(layout.signature) + ", " + variant);
      expect_converted_as(build::build_module(spec), build::build_module(plain(spec)));
    }
  }
  // Where the cells go: row 1 of pattern 0 has its cell in channel 2, and
  // channel 3 of every row is empty.
  std::vector<std::uint8_t> three;
  ASSERT_EQ(convert(build::build_module(layout_song(3, "3CHN")), three).status, 0);
  ASSERT_EQ(three.size(), 448 + 2 * 1024 + 256 + 400 + 128U);
  const std::uint8_t* row1 = three.data() + 448 + 16;
  EXPECT_NE(row1[8], 0);
  EXPECT_EQ(std::accumulate(row1 + 12, row1 + 16, 0), 0);
}

TEST(Layouts, DigitalTrackerModulesSkipTheBytesBehindTheirMark) {
  auto spec = layout_song(4, "FA04");
  spec.extra_header = {0x00, 0x40, 0x00, 0x00};
  for (const auto& [variant, fa04] : variants(spec)) {
    SCOPED_TRACE(variant);
    expect_converted_as(build::build_module(fa04), build::build_module(plain(fa04)));
  }
}

TEST(Layouts, SwappedWordsModulesAreReadInTheirRightOrder) {
  // ".M.K": the header and the first pattern are stored as swapped words;
  // the second pattern and the samples are not.
  auto spec = layout_song(4, "M.K.");
  spec.swapped_start = true;
  spec.title = "swapped";
  spec.samples[3].name = "named";
  const auto module = build::build_module(spec);
  ASSERT_EQ(std::string(module.begin() + 1080, module.begin() + 1084), ".M.K");
  for (const auto& [variant, swapped] : variants(spec)) {
    SCOPED_TRACE(variant);
    expect_converted_as(build::build_module(swapped), build::build_module(plain(swapped)));
  }
}

TEST(Layouts, NarrowModuleEndingEarlyIsFilledWithSilence) {
  // Cut in the middle of a cell of row 10: the same cut of the 4-channel
  // song gives the same target.
  const auto spec = layout_song(2, "2CHN");
  const auto narrow = build::build_module(spec);
  const auto wide = build::build_module(plain(spec));
  for (const std::size_t row_offset : {std::size_t{2}, std::size_t{6}}) {
    const std::size_t narrow_cut = kSourceHeaderSize + 10 * 2 * kCellSize + row_offset;
    const std::size_t wide_cut = kSourceHeaderSize + 10 * 4 * kCellSize + row_offset;
    const std::vector<std::uint8_t> cut(narrow.begin(),
                                        narrow.begin() + static_cast<long>(narrow_cut));
    std::vector<std::uint8_t> target;
    EXPECT_NE(convert(cut, target).output.find("Warning: the source ends early"),
              std::string::npos);
    expect_converted_as(cut, {wide.begin(), wide.begin() + static_cast<long>(wide_cut)});
  }
}

TEST(Layouts, WiderModulesAreRefused) {
  for (const auto& [signature, channels] : std::vector<std::pair<std::string, int>>{
           {"FA05", 5}, {"FA06", 6}, {"FA07", 7}, {"FA08", 8}, {"TDZ5", 5}, {"0CHN", 0}}) {
    SCOPED_TRACE(signature);
    auto spec = layout_song(4, signature);
    spec.extra_header = {0x00, 0x40, 0x00, 0x00};
    const ScratchDirectory dir;
    std::vector<std::uint8_t> target;
    const RunResult run = convert(build::build_module(spec), target, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, std::string(kBanner) + "SONG.MOD has " + std::to_string(channels) +
                              " channels; only modules of 1 to 4 channels can be converted!\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"SONG.MOD"});
  }
}

// Renders a module with openmpt123 to 32-bit float PCM; empty when it cannot.
std::vector<float> render(const fs::path& module) {
  const fs::path pcm = module.string() + ".pcm";
  const std::string command =
      "openmpt123 --quiet --batch --stdout --float --dither 0 --samplerate 44100 --channels 2 '" +
      module.string() + "' > '" + pcm.string() + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return {};
  }
  const auto bytes = read_bytes(pcm);
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// qvl2mod's module from qvlconv's target of module.
std::vector<std::uint8_t> rebuilt_from(const std::vector<std::uint8_t>& module) {
  ScratchDirectory dir;
  write_bytes(dir / "song.MOD", module);
  EXPECT_EQ(run_qvlconv({"song.MOD"}, dir.path()).status, 0);
  EXPECT_EQ(run_program(QVL2MOD_PATH, {"song.qvl"}, dir.path()).status, 0);
  return read_bytes(dir / "song.mod");
}

bool have_openmpt123() { return std::system("command -v openmpt123 >/dev/null 2>&1") == 0; }

TEST(Listening, DigitalTrackerModuleSoundsTheSameRebuilt) {
  if (!have_openmpt123()) {
    GTEST_SKIP() << "openmpt123 is not installed (Debian package openmpt123)";
  }
  auto spec = layout_song(4, "FA04");
  spec.extra_header = {0x00, 0x40, 0x00, 0x00};
  const auto original = build::build_module(spec);
  const auto rebuilt = rebuilt_from(original);
  EXPECT_EQ(rebuilt, build::build_module(plain(spec)));
  ScratchDirectory dir;
  write_bytes(dir / "original.mod", original);
  write_bytes(dir / "rebuilt.mod", rebuilt);
  const auto original_audio = render(dir / "original.mod");
  ASSERT_GT(original_audio.size(), 44100U);
  EXPECT_TRUE(original_audio == render(dir / "rebuilt.mod"));
}

TEST(Listening, NarrowModulesSoundTheSameRebuilt) {
  if (!have_openmpt123()) {
    GTEST_SKIP() << "openmpt123 is not installed (Debian package openmpt123)";
  }
  for (const LayoutCase layout : {LayoutCase{"2CHN", 2}, LayoutCase{"3CHN", 3}}) {
    SCOPED_TRACE(layout.signature);
    const auto spec = layout_song(layout.channels, layout.signature);
    const auto original = build::build_module(spec);
    auto rebuilt = rebuilt_from(original);
    EXPECT_EQ(rebuilt, build::build_module(plain(spec)));
    // The player treats "M.K." modules as ProTracker's and others by the
    // rules of the trackers that write xCHN marks; "4CHN" is the 4-channel
    // mark of those. It also mixes modules of fewer channels louder, so the
    // two renderings agree up to one constant gain.
    std::copy_n("4CHN", 4, rebuilt.begin() + kSignatureOffset);
    ScratchDirectory dir;
    write_bytes(dir / "original.mod", original);
    write_bytes(dir / "rebuilt.mod", rebuilt);
    const auto heard = render(dir / "original.mod");
    const auto again = render(dir / "rebuilt.mod");
    ASSERT_GT(heard.size(), 44100U);
    ASSERT_EQ(heard.size(), again.size());
    const double gain = std::inner_product(heard.begin(), heard.end(), again.begin(), 0.0) /
                        std::inner_product(again.begin(), again.end(), again.begin(), 0.0);
    EXPECT_GT(gain, 1.0);
    EXPECT_LT(gain, 2.01);
    double peak = 0;
    double worst = 0;
    for (std::size_t i = 0; i < heard.size(); ++i) {
      peak = std::max(peak, std::abs(double{heard[i]}));
      worst = std::max(worst, std::abs(heard[i] - gain * again[i]));
    }
    ASSERT_GT(peak, 0.1);
    // Rounding in the player's integer mixer; a cell in another channel or
    // a sample read from another offset differs by the size of the signal.
    EXPECT_LT(worst, 2e-3) << "gain " << gain;
  }
}

}  // namespace
}  // namespace qvl::testing
