// Converting many modules the ways the manual shows (docs/batch-and-cmake.md):
// its makefile with make -j and its find | xargs -P line (which runs nothing
// for no module). Runs in parallel in one directory must not share a temporary
// file, so each target equals converting its module alone. And the line of
// docs/usage.md for a module that a pipe delivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <tuple>

#include "e2e_fixtures.h"
#include "program_runner.h"
#include "test_layouts.h"

namespace qvl::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kModuleCount = 12;

// The manual's page of the given name, docs/NAME.md.
fs::path manual_page(const std::string& name) {
  return fs::path(SOURCE_DIR) / "docs" / (name + ".md");
}

// The lines of a manual page's first code block of the given language.
std::string manual_block(const std::string& page, const std::string& language) {
  std::ifstream text(manual_page(page));
  std::string line;
  std::string block;
  bool inside = false;
  while (std::getline(text, line)) {
    if (inside && line == "```") {
      return block;
    }
    if (inside) {
      block += line + "\n";
    }
    inside = inside || line == "```" + language;
  }
  ADD_FAILURE() << manual_page(page) << " has no ```" << language << " block";
  return block;
}

// The first line of a manual page that holds the given text.
std::string manual_line(const std::string& page, const std::string& holding) {
  std::ifstream text(manual_page(page));
  std::string line;
  while (std::getline(text, line)) {
    if (line.find(holding) != std::string::npos) {
      return line;
    }
  }
  ADD_FAILURE() << manual_page(page) << " has no line with " << holding;
  return line;
}

// A dozen different songs, of different sizes, in directory/music.
std::vector<std::string> write_songs(const fs::path& directory) {
  fs::create_directory(directory / "music");
  std::vector<std::string> names;
  for (int k = 0; k < kModuleCount; ++k) {
    build::ModuleSpec spec = sweep_song();
    spec.title = "song " + std::to_string(k);
    build::set_sample_data(spec.samples[5], std::vector<std::uint8_t>(2000U * k + 2, k * 7));
    spec.orders[1] = static_cast<std::uint8_t>(k % 3);
    names.push_back("song" + std::to_string(k));
    write_bytes(directory / "music" / (names.back() + ".mod"), build::build_module(spec));
  }
  return names;
}

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string text_of(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = read_bytes(path);
  return {bytes.begin(), bytes.end()};
}

// Each target made in parallel in `made` equals what qvlconv makes of its
// module alone, and nothing else is left there.
void expect_same_as_one_by_one(const std::vector<std::string>& names, const fs::path& sources,
                               const fs::path& made) {
  ScratchDirectory alone;
  std::vector<std::string> expected_entries;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const RunResult result = run_qvlconv({(sources / (name + ".mod")).string()}, alone.path());
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(read_bytes(made / (name + ".qvl")), read_bytes(alone / (name + ".qvl")));
    expected_entries.push_back(name + ".qvl");
  }
  // The targets, and no temporary file left behind.
  std::vector<std::string> entries = ScratchDirectory::entries_of(made);
  std::erase_if(entries, [](const std::string& entry) {
    return !entry.ends_with(".qvl") && !entry.starts_with(".qvlconv-");
  });
  std::ranges::sort(expected_entries);
  EXPECT_EQ(entries, expected_entries);
}

TEST(Batch, ManualMakefileWithParallelJobsGivesTheTargetsOfSingleRuns) {
  if (!shell("command -v make >/dev/null 2>&1")) {
    GTEST_SKIP() << "make is not installed (Debian package make)";
  }
  ScratchDirectory dir;
  const std::vector<std::string> names = write_songs(dir.path());
  std::ofstream(dir / "Makefile") << manual_block("batch-and-cmake", "make");

  ASSERT_TRUE(shell("cd '" + dir.path().string() + "' && make -j" + std::to_string(kModuleCount) +
                    " QVLCONV='" + QVLCONV_PATH + "' music > make.log 2>&1"))
      << text_of(dir / "make.log");
  expect_same_as_one_by_one(names, dir / "music", dir / "music");
}

// Runs a line of the manual in dir as it is written, comment and all, with the
// built qvlconv first on PATH and output to run.log; true when it succeeds.
bool run_manual_line(const fs::path& dir, const std::string& line) {
  const std::string bin = fs::path(QVLCONV_PATH).parent_path().string();
  // As many jobs as modules, whatever the machine's processor count.
  return shell("cd '" + dir.string() + "' && PATH='" + bin + "':\"$PATH\" && nproc() { echo " +
               std::to_string(kModuleCount) + "; } && {\n" + line + "\n} > run.log 2>&1");
}

TEST(Batch, ManualXargsLineGivesTheTargetsOfSingleRuns) {
  ScratchDirectory dir;
  const std::vector<std::string> names = write_songs(dir.path());
  ASSERT_TRUE(run_manual_line(dir.path(), manual_line("batch-and-cmake", "| xargs "))) << text_of(dir / "run.log");
  expect_same_as_one_by_one(names, dir / "music", dir.path());
}

TEST(Batch, ManualXargsLineOnAnEmptyFolderRunsNothing) {
  ScratchDirectory dir;
  fs::create_directory(dir / "music");
  EXPECT_TRUE(run_manual_line(dir.path(), manual_line("batch-and-cmake", "| xargs "))) << text_of(dir / "run.log");
  EXPECT_EQ(text_of(dir / "run.log"), "");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"music", "run.log"}));
}

TEST(Batch, AmigaNamesGiveATargetEach) {
  // Named with the format first, as Amiga collections name them: each
  // names its target from what follows the prefix, none of them "mod.qvl".
  // Songs of two files are converted from their song files, which read
  // their sample files; those are not converted on their own.
  ScratchDirectory dir;
  fs::create_directory(dir / "music");
  std::vector<std::string> names = {"LexstacyTheme", "sad-song", "loving_is_easy"};
  std::vector<std::string> files = {"mod.LexstacyTheme", "MOD.sad-song", "mod.loving_is_easy.pp"};
  for (std::size_t k = 0; k < files.size(); ++k) {
    build::ModuleSpec spec = tiny_song();
    spec.title = names[k];
    write_bytes(dir / "music" / files[k], build::build_module(spec));
  }
  for (const auto& [variant, song, samples, name] :
       {std::tuple{"P61A_two_files", "P61.intro", "SMP.intro", "intro"},
        {"P60A_two_files", "p60a.outro", "smp.outro", "outro"},
        {"MFP", "MFP.title", "smp.TITLE", "title"}}) {
    const build::TestLayout& layout = build::test_layout(variant);
    const auto plain = build::build_module(build::played_song(layout, build::TestSong::full));
    write_bytes(dir / "music" / song, layout.pack(plain));
    write_bytes(dir / "music" / samples, layout.pack_samples(plain));
    files.emplace_back(song);
    names.emplace_back(name);
  }
  ASSERT_TRUE(run_manual_line(dir.path(), manual_line("batch-and-cmake", "-iname 'mod.*'")))
      << text_of(dir / "run.log");
  for (std::size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(files[k]);
    ScratchDirectory alone;
    ASSERT_EQ(run_qvlconv({(dir / "music" / files[k]).string()}, alone.path()).status, 0);
    EXPECT_EQ(alone.entries(), std::vector<std::string>{names[k] + ".qvl"});
    EXPECT_EQ(read_bytes(dir / (names[k] + ".qvl")), read_bytes(alone / (names[k] + ".qvl")));
  }
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"LexstacyTheme.qvl", "intro.qvl", "loving_is_easy.qvl",
                                      "music", "outro.qvl", "run.log", "sad-song.qvl",
                                      "title.qvl"}));
}

TEST(Batch, ManualLineForAPipeConvertsWhatItDelivers) {
  ScratchDirectory dir;
  const std::vector<std::uint8_t> module = build::build_module(sweep_song());
  write_bytes(dir / "original.mod", module);
  ASSERT_TRUE(shell("gzip -c '" + (dir / "original.mod").string() + "' > '" +
                    (dir / "song.mod.gz").string() + "'"));
  ASSERT_TRUE(run_manual_line(dir.path(), manual_line("usage", "ln -s /dev/stdin ")))
      << text_of(dir / "run.log");
  EXPECT_TRUE(text_of(dir / "run.log").ends_with("\nDone.\n")) << text_of(dir / "run.log");
  ASSERT_EQ(run_qvlconv({"original.mod"}, dir.path()).status, 0);
  EXPECT_EQ(read_bytes(dir / "song.qvl"), read_bytes(dir / "original.qvl"));
}

}  // namespace
}  // namespace qvl::testing
