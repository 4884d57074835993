// qvlunpack alone, as qvlconv runs it: a packed stream on standard input,
// the unpacked bytes on standard output, one line on standard error and a
// status that names the outcome; quickly and in bounded memory whatever the
// stream holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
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
  double seconds = 0;      // wall-clock
  double cpu_seconds = 0;  // the helper's own, which a busy machine does not stretch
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
  struct rusage usage {};
  ::wait4(child, &wait_status, 0, &usage);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto seconds_of = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
  result.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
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
// takes, even with an xz window of 64 MiB, of which only what the module
// fills is touched; the helper's own address-space limit is 130 MiB.
constexpr long kMemoryBoundKib = 64 * 1024;

// Quick in the processor's time, which tests run side by side do not
// stretch as they stretch the clock's; and never hanging.
void expect_quick_and_small(const HelperResult& result) {
  EXPECT_LT(result.cpu_seconds, 1.0);
  EXPECT_LT(result.seconds, 20.0);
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

// Pack-Ice streams laid out bit by bit as the versions' own depackers read
// them: "abcabc" as three literals and a copy of three at distance three,
// which the 8-bit streams (2.2x, 2.3x) count from the copy's end and the
// 32-bit ones (1.1x, 2.1x) from its start; 1.1x without the filter's flag;
// and the bit-plane filter over one group of 2.34's own count, whose
// words' bits the depacker deals out, last word first and top bit first,
// to the four words in turn.
TEST(UnpackHelper, ReadsPackIceAsItsDepackersDo) {
  const Bytes abcabc = {'a', 'b', 'c', 'a', 'b', 'c'};
  const struct {
    const char* version;
    Bytes file;
    Bytes unpacked;
  } cases[] = {
      {"ICE!: Pack-Ice 2.3x",
       {'I', 'C', 'E', '!', 0, 0, 0, 17, 0, 0, 0, 6, 0x04, 'a', 'b', 'c', 0xDB},
       abcabc},
      {"Ice!: Pack-Ice 2.2x",
       {'I', 'c', 'e', '!', 0, 0, 0, 17, 0, 0, 0, 6, 0x04, 'a', 'b', 'c', 0xDB},
       abcabc},
      {"Ice!: Pack-Ice 2.1x",
       {'I', 'c', 'e', '!', 0, 0, 0, 19, 0, 0, 0, 6, 'a', 'b', 'c', 0xDA, 0x01, 0x00, 0x00},
       abcabc},
      {"Ice!: Pack-Ice 1.1x",
       {'a', 'b', 'c', 0xDA, 0x02, 0x00, 0x00, 0, 0, 0, 6, 'I', 'c', 'e', '!'},
       abcabc},
      {"ICE!: Pack-Ice 2.3x",
       {'I',  'C',  'E',  '!',  0,    0,    0,    24,   0,    0,    0,    8,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x80, 0x00, 0xC0, 0x00, 0xE3, 0xF0},
       {0x88, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x01}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const HelperResult result = run_helper(c.file);
    EXPECT_EQ(result.status, 0) << result.message;
    EXPECT_EQ(result.message, std::string(c.version) + "\n");
    EXPECT_EQ(result.output, c.unpacked);
  }
}

TEST(UnpackHelper, TakesNoArguments) {
  const HelperResult result = run_helper({}, {"file.gz"});
  EXPECT_EQ(result.status, static_cast<int>(UnpackStatus::usage));
  EXPECT_EQ(result.message, "qvlunpack: usage: qvlunpack < packed > unpacked\n");
}

}  // namespace
}  // namespace qvl::testing
