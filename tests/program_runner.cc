#include "program_runner.h"

#include "module_builder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace qvl::testing {
namespace {

// The launcher's command, its words separated by '|'.
std::vector<std::string> launcher() {
  std::vector<std::string> words;
#if defined(QVL_TEST_LAUNCHER)
  const std::string list = QVL_TEST_LAUNCHER;
  std::size_t start = 0;
  for (std::size_t end = list.find('|'); end != std::string::npos; end = list.find('|', start)) {
    words.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  words.push_back(list.substr(start));
#endif
  return words;
}

// A Windows program's report, its CRLF line ends made '\n'. A line ended
// by a bare '\n' fails the test.
std::string with_unix_line_ends(const std::string& output) {
  std::string text;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] == '\r' && i + 1 < output.size() && output[i + 1] == '\n') {
      continue;
    }
    if (output[i] == '\n' && (i == 0 || output[i - 1] != '\r')) {
      ADD_FAILURE() << "a line ends without CR: " << output;
    }
    text += output[i];
  }
  return text;
}

// Starts command[0] with the rest of command as its arguments.
RunningProgram start_command(std::vector<std::string> argv_strings,
                             const std::filesystem::path& directory,
                             std::optional<rlim_t> file_size_limit) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<char*> argv;
  for (auto& argument : argv_strings) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    if (::chdir(directory.c_str()) != 0) {
      ::_exit(127);
    }
    if (file_size_limit) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*file_size_limit, *file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  return {child, pipe_fds[0]};
}

// Reads the program's output to its end and waits for it.
RunResult collect(RunningProgram& program) {
  RunResult result;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(program.output_fd, buffer, sizeof buffer)) > 0) {
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(program.output_fd);
  int wait_status = 0;
  ::waitpid(program.pid, &wait_status, 0);
  if (WIFEXITED(wait_status)) {
    result.status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    result.signal = WTERMSIG(wait_status);
  }
  return result;
}

}  // namespace

RunningProgram start_program(const std::string& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& directory,
                             std::optional<rlim_t> file_size_limit) {
  std::vector<std::string> command = launcher();
  command.push_back(program);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return start_command(command, directory, file_size_limit);
}

RunResult run_native_program(const std::string& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& directory) {
  std::vector<std::string> command = {program};
  command.insert(command.end(), arguments.begin(), arguments.end());
  RunningProgram running = start_command(command, directory, std::nullopt);
  return collect(running);
}

RunResult finish(RunningProgram& program) {
  RunResult result = collect(program);
  if (kWindowsPrograms) {
    result.output = with_unix_line_ends(result.output);
  }
  return result;
}

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& directory,
                      std::optional<rlim_t> file_size_limit) {
  RunningProgram running = start_program(program, arguments, directory, file_size_limit);
  return finish(running);
}

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qvlconv-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDirectory::entries_of(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool has_temporary_file(const ScratchDirectory& dir) {
  for (const auto& name : dir.entries()) {
    if (name.starts_with(".qvlconv-")) {
      return true;
    }
  }
  return false;
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  if (!build::write_file(path.string(), bytes)) {
    throw std::runtime_error("can't write " + path.string());
  }
}

}  // namespace qvl::testing
