// Converting many modules the ways README shows: its makefile with make -j
// and its find | xargs -P line. Runs in parallel in one directory must not
// share a temporary file, so each target equals converting its module alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "e2e_fixtures.h"
#include "program_runner.h"

namespace qvl::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kModuleCount = 12;

// The lines of README's first code block of the given language.
std::string readme_block(const std::string& language) {
  std::ifstream readme(fs::path(SOURCE_DIR) / "README.md");
  std::string line;
  std::string block;
  bool inside = false;
  while (std::getline(readme, line)) {
    if (inside && line == "```") {
      return block;
    }
    if (inside) {
      block += line + "\n";
    }
    inside = inside || line == "```" + language;
  }
  ADD_FAILURE() << "README.md has no ```" << language << " block";
  return block;
}

// The line of README's shell blocks that runs xargs.
std::string readme_xargs_line() {
  std::ifstream readme(fs::path(SOURCE_DIR) / "README.md");
  std::string line;
  while (std::getline(readme, line)) {
    if (line.find("| xargs ") != std::string::npos) {
      return line;
    }
  }
  ADD_FAILURE() << "README.md has no xargs line";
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

TEST(Batch, ReadmeMakefileWithParallelJobsGivesTheTargetsOfSingleRuns) {
  if (!shell("command -v make >/dev/null 2>&1")) {
    GTEST_SKIP() << "make is not installed (Debian package make)";
  }
  ScratchDirectory dir;
  const std::vector<std::string> names = write_songs(dir.path());
  std::ofstream(dir / "Makefile") << readme_block("make");

  ASSERT_TRUE(shell("cd '" + dir.path().string() + "' && make -j" + std::to_string(kModuleCount) +
                    " QVLCONV='" + QVLCONV_PATH + "' music > make.log 2>&1"))
      << text_of(dir / "make.log");
  expect_same_as_one_by_one(names, dir / "music", dir / "music");
}

TEST(Batch, ReadmeXargsLineGivesTheTargetsOfSingleRuns) {
  ScratchDirectory dir;
  const std::vector<std::string> names = write_songs(dir.path());
  const std::string bin = fs::path(QVLCONV_PATH).parent_path().string();

  // As many jobs as modules, whatever the machine's processor count.
  ASSERT_TRUE(shell("cd '" + dir.path().string() + "' && PATH='" + bin +
                    "':\"$PATH\" && nproc() { echo " + std::to_string(kModuleCount) + "; } && " +
                    readme_xargs_line() + " > xargs.log 2>&1"))
      << text_of(dir / "xargs.log");
  expect_same_as_one_by_one(names, dir / "music", dir.path());
}

}  // namespace
}  // namespace qvl::testing
