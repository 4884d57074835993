// qvlunpack alone, as qvlconv runs it: a packed stream on standard input,
// the unpacked bytes on standard output, one line on standard error and a
// status that names the outcome; quickly and in bounded memory whatever the
// stream holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "e2e_fixtures.h"
#include "largest_module.h"
#include "packed_streams.h"
#include "program_runner.h"

namespace qvl::testing {
namespace {

struct HelperResult {
  int status = -1;
  int signal = 0;
  Bytes output;
  std::string message;  // standard error
  double seconds = 0;
  std::optional<long> peak_kib;  // resident memory at its peak, where measured
};

// A process forked from this one starts with this one's memory in its
// count; GNU time's child, started from a small process, does not.
constexpr const char* kTime = "/usr/bin/time";

HelperResult run_helper(const Bytes& input, const std::vector<std::string>& arguments = {}) {
  ScratchDirectory dir;
  write_bytes(dir / "in", input);
  const bool measured = ::access(kTime, X_OK) == 0;
  std::vector<std::string> words;
  if (measured) {
    words = {kTime, "-f", "%M", "-o", (dir / "peak").string()};
  }
  words.push_back(QVLUNPACK_PATH);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const auto redirect = [](const std::filesystem::path& path, int flags, int fd) {
      const int opened = ::open(path.c_str(), flags, 0600);
      if (opened < 0 || ::dup2(opened, fd) < 0) {
        ::_exit(126);
      }
      ::close(opened);
    };
    redirect(dir / "in", O_RDONLY, STDIN_FILENO);
    redirect(dir / "out", O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
    redirect(dir / "err", O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  HelperResult result;
  int wait_status = 0;
  ::waitpid(child, &wait_status, 0);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(wait_status)) {
    result.status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    result.signal = WTERMSIG(wait_status);
  }
  if (measured) {
    // GNU time gives a signalled child's status as 128 + the signal, and
    // says so on a line of its own before the figure.
    std::ifstream peak(dir / "peak");
    std::string line;
    while (std::getline(peak, line)) {
      if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
        result.peak_kib = std::stol(line);
      }
    }
  }
  result.output = read_bytes(dir / "out");
  const Bytes message = read_bytes(dir / "err");
  result.message.assign(message.begin(), message.end());
  return result;
}

// Far below what the machine has, and far above what unpacking a module
// takes; the helper's own address-space limit is 64 MiB.
constexpr long kMemoryBoundKib = 64 * 1024;

void expect_quick_and_small(const HelperResult& result) {
  EXPECT_LT(result.seconds, 1.0);
  if (result.peak_kib.has_value()) {
    EXPECT_LT(*result.peak_kib, kMemoryBoundKib);
  } else {
    std::printf("%s is missing: the helper's memory is not measured\n", kTime);
  }
}

TEST(UnpackHelper, GivesBackTheModulesThatEachPackerPacked) {
  const std::vector<std::pair<const char*, Bytes>> modules = {
      {"example", read_bytes(std::filesystem::path(EXAMPLE_DIR) / "example.mod")},
      {"sweep", build::build_module(sweep_song())},
      {"largest", build::build_module(build::largest_module())},
  };
  for (const Packer& packer : packers()) {
    for (const auto& [name, module] : modules) {
      SCOPED_TRACE(std::string(packer.name) + ", " + name);
      const HelperResult result = run_helper(packer.pack(module));
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.message, std::string(packer.name) + "\n");
      EXPECT_TRUE(result.output == module) << result.output.size() << " bytes";
      expect_quick_and_small(result);
    }
  }
}

TEST(UnpackHelper, RefusesHostileStreamsQuicklyInBoundedMemory) {
  const Bytes module = read_bytes(std::filesystem::path(EXAMPLE_DIR) / "example.mod");
  for (const HostileStream& stream : hostile_streams(module)) {
    SCOPED_TRACE(stream.what);
    const HelperResult result = run_helper(stream.bytes);
    EXPECT_EQ(result.status, static_cast<int>(stream.status)) << result.message;
    EXPECT_TRUE(result.output.empty());
    // One line, saying why.
    EXPECT_TRUE(result.message.starts_with("qvlunpack: ")) << result.message;
    EXPECT_EQ(std::count(result.message.begin(), result.message.end(), '\n'), 1);
    expect_quick_and_small(result);
  }
}

TEST(UnpackHelper, TakesNoArguments) {
  const HelperResult result = run_helper({}, {"file.gz"});
  EXPECT_EQ(result.status, static_cast<int>(UnpackStatus::usage));
  EXPECT_EQ(result.message, "qvlunpack: usage: qvlunpack < packed > unpacked\n");
}

}  // namespace
}  // namespace qvl::testing
