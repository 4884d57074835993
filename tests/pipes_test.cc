// The commands with pipes around them: a FIFO as the source, a report read
// as it comes, a reader of the report that has gone away. POSIX only.
#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "e2e_fixtures.h"
#include "largest_module.h"
#include "packed_streams.h"
#include "powerpacker.h"
#include "program_runner.h"
#include "protracker/layout.h"

namespace qvl::testing {
namespace {

namespace fs = std::filesystem;

// Writes bytes into the FIFO at path as far as its reader takes them; opening
// waits for the reader.
void feed(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  // A reader that stops early must not end the test.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) {
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  ::close(fd);
  std::signal(SIGPIPE, previous);
}

// qvlconv on a file and on a FIFO of the same bytes.
struct FileAndPipe {
  RunResult file_run;
  std::vector<std::uint8_t> file_target;
  RunResult pipe_run;
  std::vector<std::uint8_t> pipe_target;
};

FileAndPipe convert_file_and_pipe(const std::vector<std::uint8_t>& module) {
  FileAndPipe both;
  ScratchDirectory dir;
  write_bytes(dir / "song.mod", module);
  both.file_run = run_qvlconv({"song.mod"}, dir.path());
  both.file_target = read_bytes(dir / "song.qvl");
  EXPECT_EQ(::mkfifo((dir / "pipe.mod").c_str(), 0600), 0);
  RunningProgram program = start_qvlconv({"pipe.mod"}, dir.path());
  feed(dir / "pipe.mod", module);
  both.pipe_run = finish(program);
  both.pipe_target = read_bytes(dir / "pipe.qvl");
  return both;
}

TEST(PipeSource, ConvertsAsAFileOfTheSameBytes) {
  // Song length 2, orders 0 1 3: the file holds only patterns 0 and 1, which
  // only its size tells.
  auto exact = sweep_song();
  exact.song_length = 2;
  exact.orders = {0, 1, 3};
  exact.patterns.resize(2);
  const auto exact_module = build::build_module(exact);

  // Longer than the largest module: read as far as the largest layout
  // reaches, the rest ignored.
  auto endless = exact_module;
  endless.resize(kLargestModuleSize + 100000, 0x55);

  const struct {
    const char* what;
    std::vector<std::uint8_t> module;
    std::uint8_t highest_pattern;
  } cases[] = {
      {"exactly the played patterns", exact_module, 1},
      {"longer than any module", endless, 3},
  };
  for (const auto& source : cases) {
    SCOPED_TRACE(source.what);
    const FileAndPipe both = convert_file_and_pipe(source.module);
    EXPECT_EQ(both.pipe_run.status, 0);
    EXPECT_EQ(both.pipe_run.output, both.file_run.output);
    EXPECT_EQ(both.pipe_target, both.file_target);
    ASSERT_GT(both.pipe_target.size(), 448U);
    EXPECT_EQ(both.pipe_target[311], source.highest_pattern);
  }
}

// What a source is, a FIFO's too, is decided from its bytes and its size:
// modules without a signature, the largest beyond what a file's first block
// holds, another format, and bytes that are no module.
TEST(PipeSource, IsRecognisedAsAFileOfTheSameBytes) {
  const auto unsigned_module = [](build::ModuleSpec spec) {
    spec.signature = std::string(4, '\0');
    return build::build_module(spec);
  };
  std::vector<std::uint8_t> xm(3000, 0x20);
  std::copy_n("Extended Module: ", 17, xm.begin());
  std::vector<std::uint8_t> noise(3000);
  for (std::size_t i = 0; i < noise.size(); ++i) {
    noise[i] = static_cast<std::uint8_t>(i * 2654435761U >> 13);
  }
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    int status;
  } cases[] = {
      {"a module without a signature", unsigned_module(sweep_song()), 0},
      {"the largest module without a signature", unsigned_module(build::largest_module()), 0},
      {"another format", xm, 1},
      {"no module", noise, 1},
  };
  for (const auto& source : cases) {
    SCOPED_TRACE(source.what);
    const FileAndPipe both = convert_file_and_pipe(source.bytes);
    EXPECT_EQ(both.file_run.status, source.status);
    EXPECT_EQ(both.pipe_run.status, source.status);
    std::string pipe_output = both.pipe_run.output;
    if (const auto at = pipe_output.find("pipe.mod"); at != std::string::npos) {
      pipe_output.replace(at, 8, "song.mod");
    }
    EXPECT_EQ(pipe_output, both.file_run.output);
    EXPECT_EQ(both.pipe_target, both.file_target);
  }
}

#if QVL_PROGRAMS_UNPACK
TEST(PipeSource, APackedModuleConvertsAsAFileOfTheSameBytes) {
  auto exact = sweep_song();  // holds only the patterns its size tells
  exact.song_length = 2;
  exact.orders = {0, 1, 3};
  exact.patterns.resize(2);
  // A PowerPacker stream longer than the largest module: the pipe is read
  // on behind what a module could hold.
  build::ModuleSpec long_samples = tiny_song();
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    std::vector<std::uint8_t> data(kLongestSampleLength);
    for (std::size_t j = 0; j < data.size(); ++j) {
      data[j] = static_cast<std::uint8_t>((j * 2654435761U) >> (i % 24));
    }
    build::set_sample_data(long_samples.samples[i], data);
  }
  const auto long_stream = build::powerpack_literally(build::build_module(long_samples));
  ASSERT_GT(long_stream.size(), kLargestModuleSize + 1);

  for (const auto& stream : {packed_by("gzip -9nc", build::build_module(exact)), long_stream}) {
    const FileAndPipe both = convert_file_and_pipe(stream);
    EXPECT_EQ(both.file_run.status, 0) << both.file_run.output;
    EXPECT_EQ(both.pipe_run.output, both.file_run.output);
    EXPECT_EQ(both.pipe_target, both.file_target);
  }
}
#endif

TEST(PipeSource, Qvl2modMakesItsTemporaryFileBesideTheTarget) {
  ScratchDirectory dir;
  write_bytes(dir / "song.mod", build::build_module(tiny_song()));
  ASSERT_EQ(run_qvlconv({"song.mod"}, dir.path()).status, 0);
  const auto qvl = read_bytes(dir / "song.qvl");
  fs::create_directory(dir / "out");
  ASSERT_EQ(::mkfifo((dir / "pipe.qvl").c_str(), 0600), 0);
  RunningProgram program = start_program(QVL2MOD_PATH, {"pipe.qvl", "out/x.mod"}, dir.path());
  // While it waits for its input, the target is already being made.
  const int feed_fd = ::open((dir / "pipe.qvl").c_str(), O_WRONLY);
  ASSERT_GE(feed_fd, 0);
  EXPECT_TRUE(wait_until_writing_in(program.pid, dir / "out", 5));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"out", "pipe.qvl", "song.mod", "song.qvl"}));
  ASSERT_EQ(::write(feed_fd, qvl.data(), qvl.size()), static_cast<ssize_t>(qvl.size()));
  ::close(feed_fd);
  const RunResult run = finish(program);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ScratchDirectory::entries_of(dir / "out"), std::vector<std::string>{"x.mod"});
}

// Reads what fd delivers within seconds, up to its end.
std::string read_for(int fd, int seconds) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 10) != 1) {
      continue;
    }
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.find(kBanner) != std::string::npos) {
      break;
    }
  }
  return text;
}

TEST(Report, EachLineArrivesWhenComplete) {
  // The banner reaches a pipe while the run waits for its source, and stays
  // there when a signal ends the run.
  ScratchDirectory dir;
  ASSERT_EQ(::mkfifo((dir / "SLOW.MOD").c_str(), 0600), 0);
  RunningProgram program = start_qvlconv({"SLOW.MOD"}, dir.path());
  const int feed_fd = ::open((dir / "SLOW.MOD").c_str(), O_WRONLY);
  ASSERT_GE(feed_fd, 0);
  EXPECT_EQ(read_for(program.output_fd, 5), kBanner);
  ::kill(program.pid, SIGTERM);
  const RunResult run = finish(program);
  ::close(feed_fd);
  EXPECT_EQ(run.signal, SIGTERM);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"SLOW.MOD"});
}

// Runs program in directory with its standard output a pipe that nobody
// reads any more; the exit status, or -1 when a signal ended it.
int run_with_closed_console(const std::string& program, const std::vector<std::string>& arguments,
                            const fs::path& directory) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) {
    return -2;
  }
  ::close(pipe_fds[0]);
  std::vector<std::string> strings = {program};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : strings) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::close(pipe_fds[1]);
    // SIGPIPE as a shell leaves it, whatever the test runner does.
    std::signal(SIGPIPE, SIG_DFL);
    if (::chdir(directory.c_str()) != 0) {
      ::_exit(127);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  int wait_status = 0;
  ::waitpid(child, &wait_status, 0);
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

TEST(Report, AReaderThatWentAwayChangesNothing) {
  ScratchDirectory dir;
  write_bytes(dir / "song.mod", build::build_module(sweep_song()));
  ASSERT_EQ(run_qvlconv({"song.mod"}, dir.path()).status, 0);
  const auto target = read_bytes(dir / "song.qvl");
  fs::remove(dir / "song.qvl");

  EXPECT_EQ(run_with_closed_console(QVLCONV_PATH, {"song.mod"}, dir.path()), 0);
  EXPECT_EQ(read_bytes(dir / "song.qvl"), target);
  EXPECT_EQ(run_with_closed_console(QVLCONV_PATH, {"missing"}, dir.path()), 1);
  EXPECT_EQ(run_with_closed_console(QVLINFO_PATH, {"song.qvl"}, dir.path()), 0);
  EXPECT_EQ(run_with_closed_console(QVL2MOD_PATH, {"song.qvl", "back.mod"}, dir.path()), 0);
  EXPECT_TRUE(fs::exists(dir / "back.mod"));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"back.mod", "song.mod", "song.qvl"}));
}

}  // namespace
}  // namespace qvl::testing

#endif  // _WIN32
