#include "program_runner.h"

#include "module_builder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <thread>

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
                             std::optional<rlim_t> file_size_limit, const ChildSetup& setup) {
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
    if (setup) {
      setup();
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

std::vector<std::string> command_in(ProcMode mode, const std::string& program,
                                    const std::vector<std::string>& arguments) {
  std::vector<std::string> command;
  if (mode == ProcMode::hidden) {
    // unshare and sh start the program in their own process, whose
    // descriptors are then out of /proc's sight.
    command = {"unshare", "--mount", "sh", "-c", "mount -t tmpfs none /proc/$$/fd && exec \"$@\"",
               "sh"};
  }
  command.push_back(program);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

// The access mode of the process's descriptor, from /proc's fdinfo.
bool open_for_writing(const std::string& fdinfo) {
  std::ifstream info(fdinfo);
  std::string key;
  std::string value;
  while (info >> key >> value) {
    if (key == "flags:") {
      return (std::stoul(value, nullptr, 8) & O_ACCMODE) != O_RDONLY;
    }
  }
  return false;
}

bool writing_in(pid_t pid, const std::filesystem::path& directory) {
  const std::string process = "/proc/" + std::to_string(pid);
  const std::string prefix = std::filesystem::canonical(directory).string() + "/";
  // The process may end meanwhile: every error means "not (any more)".
  std::error_code error;
  for (std::filesystem::directory_iterator it(process + "/fd", error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    const std::string file = std::filesystem::read_symlink(it->path(), ignored).string();
    if (file.starts_with(prefix) &&
        open_for_writing(process + "/fdinfo/" + it->path().filename().string())) {
      return true;
    }
  }
  return false;
}

}  // namespace

RunningProgram start_program(const std::string& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& directory,
                             std::optional<rlim_t> file_size_limit, const ChildSetup& setup) {
  std::vector<std::string> command = launcher();
  command.push_back(program);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return start_command(command, directory, file_size_limit, setup);
}

RunResult run_native_program(const std::string& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& directory) {
  std::vector<std::string> command = {program};
  command.insert(command.end(), arguments.begin(), arguments.end());
  RunningProgram running = start_command(command, directory, std::nullopt, {});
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
                      const std::filesystem::path& directory, std::optional<rlim_t> file_size_limit,
                      const ChildSetup& setup) {
  RunningProgram running = start_program(program, arguments, directory, file_size_limit, setup);
  return finish(running);
}

RunningProgram start_program_in(ProcMode mode, const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::filesystem::path& directory, const ChildSetup& setup) {
  const std::vector<std::string> command = command_in(mode, program, arguments);
  return start_program(command[0], {command.begin() + 1, command.end()}, directory, std::nullopt,
                       setup);
}

RunResult run_program_in(ProcMode mode, const std::string& program,
                         const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory, const ChildSetup& setup) {
  RunningProgram running = start_program_in(mode, program, arguments, directory, setup);
  return finish(running);
}

std::vector<ProcMode> proc_modes() {
  static const bool can_hide = [] {
    if (kWindowsPrograms) {
      return false;
    }
    const std::vector<std::string> command =
        command_in(ProcMode::hidden, "test", {"!", "-e", "/proc/self/fd/0"});
    RunningProgram probe = start_command(command, "/", std::nullopt, {});
    return collect(probe).status == 0;
  }();
  if (can_hide) {
    return {ProcMode::mounted, ProcMode::hidden};
  }
  std::cout << "not tested: runs with /proc hidden (they need root and unshare)\n";
  return {ProcMode::mounted};
}

bool wait_until_writing_in(pid_t pid, const std::filesystem::path& directory, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!writing_in(pid, directory)) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

ScratchDirectory::ScratchDirectory(const std::filesystem::path& parent) {
  std::string pattern = (parent / "qvlconv-test-XXXXXX").string();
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

std::string reason_line(Reason reason) {
  struct Texts {
    Reason reason;
    int posix;
    const char* windows;  // the system's message, as wine has it
  };
  static constexpr Texts kTexts[] = {
      {Reason::no_such_file, ENOENT, "File not found."},
      {Reason::no_such_directory, ENOENT, "Path not found."},
      {Reason::not_a_directory, ENOTDIR, "Path not found."},
      {Reason::is_a_directory, EISDIR, "Access denied."},
      {Reason::permission_denied, EACCES, "Access denied."},
      {Reason::name_too_long, ENAMETOOLONG, "File name is too long."},
      {Reason::invalid_name, EINVAL, "Invalid name."},
      {Reason::file_too_large, EFBIG, "There is not enough space on the disk."},
      {Reason::no_space, ENOSPC, "There is not enough space on the disk."},
      {Reason::io_error, EIO, "Input/output error"},
  };
  if (reason == Reason::none) {
    return {};
  }
  for (const Texts& texts : kTexts) {
    if (texts.reason == reason) {
      return std::string(kWindowsPrograms ? texts.windows : std::strerror(texts.posix)) + "\n";
    }
  }
  ADD_FAILURE() << "no text for a reason";
  return {};
}

}  // namespace qvl::testing
