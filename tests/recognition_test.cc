// What qvlconv takes and what it refuses, through the built program: every
// real module converts as it does with its signature, also with the
// signature damaged; no other file succeeds, none leaves a target, and none
// touches an existing file of the target's name.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>
#include <tuple>

#include "e2e_fixtures.h"
#include "largest_module.h"
#include "program_runner.h"
#include "recognise/formats.h"

namespace qvl::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const Bytes kOldTarget = {'o', 'l', 'd'};

struct Converted {
  RunResult run;
  std::optional<Bytes> target;
};

// Converts module as SONG.MOD beside an earlier SONG.qvl. A refusal must
// leave that file as it was and nothing else behind.
Converted convert(const Bytes& module) {
  ScratchDirectory dir;
  write_bytes(dir / "SONG.MOD", module);
  write_bytes(dir / "SONG.qvl", kOldTarget);
  Converted converted{run_qvlconv({"SONG.MOD"}, dir.path()), std::nullopt};
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"SONG.MOD", "SONG.qvl"}));
  const Bytes target = read_bytes(dir / "SONG.qvl");
  if (converted.run.status == 0) {
    converted.target = target;
  } else {
    EXPECT_EQ(target, kOldTarget);
  }
  return converted;
}

Bytes with_signature(Bytes module, const std::string& signature) {
  std::copy_n(signature.begin(), kSignatureSize, module.begin() + kSignatureOffset);
  return module;
}

Bytes random_bytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (auto& byte : bytes) {
    byte = static_cast<std::uint8_t>(random());
  }
  return bytes;
}

std::string refused(const std::string& why) {
  return std::string(kBanner) + "SONG.MOD " + why + "\n";
}

// What becomes of SONG.MOD, a file with a packer's mark and no packed data
// behind it. Where the programs unpack, the library takes a stream of the
// packers it reads and finds it damaged; one of the others it does not
// know, and qvlconv asks for it to be unpacked first.
std::string packed_refusal(const std::string& packer) {
#if QVL_PROGRAMS_UNPACK
  static const std::set<std::string> kUnpackedByTheLibrary = {
      "PowerPacker", "XPK",      "MMCMP", "CrunchMania", "StoneCracker",
      "Imploder",    "Rob Northen Compression", "gzip",
  };
  if (kUnpackedByTheLibrary.contains(packer)) {
    return std::string(kBanner) + "Can't unpack SONG.MOD: its packed data is damaged!\n";
  }
  return refused("is packed with " + packer + "; unpack it first!");
#else
  return refused("is packed with " + packer + ", which this build of qvlconv cannot unpack!");
#endif
}

// Every 4-channel module of the plain layout at hand: the example, the test
// songs, the fuzzer's seeds and the largest module. Not the seed that has
// neither a sample nor a note: without its signature nothing tells it from
// a file of zeros.
std::vector<std::pair<std::string, Bytes>> real_modules() {
  std::vector<std::pair<std::string, Bytes>> modules = {
      {"example", read_bytes(EXAMPLE_DIR "/example.mod")},
      {"tiny", build::build_module(tiny_song())},
      {"sweep", build::build_module(sweep_song())},
      {"largest", build::build_module(build::largest_module())},
  };
  ScratchDirectory dir;
  EXPECT_EQ(run_native_program(MAKE_SEEDS_PATH, {"mod", dir.path().string()}, dir.path()).status,
            0);
  for (const char* seed : {"plain", "hidden-pattern", "cut", "long-sample", "unknown-signature"}) {
    modules.emplace_back(seed, read_bytes(dir / (std::string(seed) + ".mod")));
  }
  return modules;
}

// With its signature zeroed or four letters in its place, and cut by up to
// a 32nd, each converts into the target that it gives with its signature;
// the report differs by the warning alone.
TEST(Recognition, NoRealModuleIsLost) {
  for (const auto& [name, module] : real_modules()) {
    std::vector<std::size_t> sizes = {module.size()};
    if (name != "largest") {
      sizes.push_back(module.size() - module.size() / 64);
      sizes.push_back(module.size() - module.size() / 32);
    }
    for (const std::size_t size : sizes) {
      const Bytes cut(module.begin(), module.begin() + static_cast<long>(size));
      const Converted signed_run = convert(with_signature(cut, "M.K."));
      ASSERT_TRUE(signed_run.target) << name << signed_run.run.output;
      for (const std::string& damaged : {std::string(4, '\0'), std::string("QXZW")}) {
        SCOPED_TRACE(name + " cut to " + std::to_string(size) + " signed \"" + damaged + "\"");
        const Converted run = convert(with_signature(cut, damaged));
        ASSERT_TRUE(run.target) << run.run.output;
        EXPECT_EQ(*run.target, *signed_run.target);
        std::string report = run.run.output;
        const std::string warning = "Warning: unknown signature \"" +
                                    (damaged[0] == '\0' ? "\\x00\\x00\\x00\\x00" : damaged) +
                                    "\"; converting as a 4-channel module\n";
        const std::size_t at = report.find(warning);
        ASSERT_NE(at, std::string::npos) << report;
        EXPECT_EQ(report.erase(at, warning.size()), signed_run.run.output);
      }
    }
  }
}

// Files of every format of the mark table, each its mark followed by random
// bytes, are refused with the format's or the packer's name, or as damaged
// packed data.
TEST(Recognition, OtherFormatsAreRefusedByName) {
  unsigned seed = 1;
  for (const FormatMark& entry : format_marks()) {
    SCOPED_TRACE(entry.name);
    Bytes file = random_bytes(3000, seed++);
    for (std::size_t i = 0; i < entry.mark.size(); ++i) {
      if (entry.mark[i] != kAnyByte) {
        file[entry.offset + i] = static_cast<std::uint8_t>(entry.mark[i]);
      }
    }
    const std::string refusal =
        entry.kind == MarkKind::packer
            ? packed_refusal(entry.name)
            : refused(std::string("is ") + entry.name + ", not a ProTracker module!");
    const Converted run = convert(file);
    EXPECT_EQ(run.run.status, 1);
    EXPECT_EQ(run.run.output, refusal);
  }
}

// A Quarvel module handed back, random bytes of many sizes, zeros, a text,
// sounds and programs: none is taken for a module.
TEST(Recognition, NothingElseSucceeds) {
  ScratchDirectory dir;
  write_bytes(dir / "song.mod", build::build_module(sweep_song()));
  ASSERT_EQ(run_qvlconv({"song.mod"}, dir.path()).status, 0);

  Bytes wave = {'R', 'I', 'F', 'F', 0x24, 0x10, 0,   0,   'W', 'A',  'V',  'E',  'f', 'm',  't',
                ' ', 16,  0,   0,   0,    1,    0,   1,   0,   0x44, 0xAC, 0,    0,   0x44, 0xAC,
                0,   0,   1,   0,   8,    0,    'd', 'a', 't', 'a',  0,    0x10, 0,   0};
  const Bytes samples = random_bytes(4096, 7);
  wave.insert(wave.end(), samples.begin(), samples.end());
  Bytes dos_program = random_bytes(20000, 8);
  dos_program[0] = 'M';
  dos_program[1] = 'Z';

  std::vector<std::tuple<std::string, Bytes, std::string>> files = {
      {"a Quarvel module", read_bytes(dir / "song.qvl"), "is a Quarvel module"},
      {"a text", read_bytes(SOURCE_DIR "/README.md"), ""},
      {"a WAVE sound", wave, "is a WAVE sound"},
      {"a DOS program", dos_program, "is a DOS or Windows program"},
      // The suite's own programs: ELF files, or Windows ones under wine.
      {"a program", read_bytes(QVLINFO_PATH),
       kWindowsPrograms ? "is a DOS or Windows program" : "is an ELF program"},
  };
  for (const std::size_t size : {0, 1, 600, 1083, 1084, 1624, 3000, 20000, 200000}) {
    files.emplace_back(std::to_string(size) + " random bytes", random_bytes(size, 100 + size), "");
  }
  for (const std::size_t size : {1084, 2108, 5000}) {
    files.emplace_back(std::to_string(size) + " zeros", Bytes(size), "");
  }
  for (const auto& [what, file, why] : files) {
    SCOPED_TRACE(what);
    const Converted run = convert(file);
    EXPECT_EQ(run.run.status, 1);
    EXPECT_EQ(run.run.output, refused(why.empty() ? "is not a ProTracker module!"
                                                  : why + ", not a ProTracker module!"));
  }
}

// A mark never outranks a known signature, and a mark that a title may
// begin with never outranks a module's evidence.
TEST(Recognition, SignaturesAndModulesOutrankMarks) {
  const struct {
    const char* title;
    const char* signature;
    std::optional<std::string> refusal;  // none: converted
  } cases[] = {
      {"IMPM", "M.K.", std::nullopt},
      {"IMPM", "\0\0\0\0", refused("is an Impulse Tracker module, not a ProTracker module!")},
      {"PP20", "M.K.", std::nullopt},
      {"PP20", "\0\0\0\0", packed_refusal("PowerPacker")},
      {"if only", "\0\0\0\0", std::nullopt},
      {"RIFF and run", "\0\0\0\0", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " " + c.signature);
    auto spec = sweep_song();
    spec.title = c.title;
    spec.signature = std::string(c.signature, 4);
    const Converted run = convert(build::build_module(spec));
    if (c.refusal.has_value()) {
      EXPECT_EQ(run.run.output, *c.refusal);
    } else {
      EXPECT_EQ(run.run.status, 0) << run.run.output;
      EXPECT_NE(run.run.output.find(std::string("Processing song ") + c.title + "\n"),
                std::string::npos);
    }
  }
}

// Mod's Grave writes 8-channel modules under "M.K.": one is told by its
// size, which fits 8 channels exactly and 4 not. 11 patterns of 8 channels
// and 9200 sample bytes, 32812 bytes in all, as a real .wow file has.
TEST(Recognition, ModsGraveEightChannelModulesAreRefused) {
  build::ModuleSpec spec;
  std::vector<std::uint8_t> data(9200);
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<std::uint8_t>(i * 7);
  }
  build::set_sample_data(spec.samples[0], data);
  spec.song_length = 11;
  for (std::uint8_t i = 0; i < 11; ++i) {
    spec.orders[i] = i;
  }
  build::Pattern pattern{};
  build::put_cell(pattern, 0, 0, build::encode_cell(428, 1, 0, 0));
  spec.patterns.assign(22, pattern);  // 4-channel halves of 8-channel rows
  const Bytes wow = build::build_module(spec);
  ASSERT_EQ(wow.size(), 32812U);
  EXPECT_EQ(convert(wow).run.output,
            refused("has 8 channels; only modules of 1 to 4 channels can be converted!"));
  // With one pattern more, or one less, it is no such module: a 4-channel
  // module that holds more than its order table names, or one cut short.
  spec.patterns.resize(23);
  EXPECT_EQ(convert(build::build_module(spec)).run.status, 0);
  spec.patterns.resize(21);
  EXPECT_EQ(convert(build::build_module(spec)).run.status, 0);
}

}  // namespace
}  // namespace qvl::testing
