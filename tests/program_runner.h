// Runs the built qvlconv in a scratch directory and captures what it says.
//
// The programs are either those built beside the tests or, when the suite is
// built with QVL_TEST_LAUNCHER, Windows programs started through a launcher
// (wine): their lines end in CRLF, which every run checks and turns back into
// '\n', so that one set of expectations serves both.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qvl::testing {

#if defined(QVL_TEST_LAUNCHER)
inline constexpr bool kWindowsPrograms = true;
#else
inline constexpr bool kWindowsPrograms = false;
#endif

// Why a case that has no Windows form is skipped for Windows programs.
inline constexpr const char* kNoWindowsForm = "Windows has no form of this case: ";

struct RunResult {
  int status = -1;     // exit status, or -1 when a signal ended it
  int signal = 0;      // the ending signal, or 0
  std::string output;  // everything written to standard output
};

// A qvlconv process started in the background.
struct RunningProgram {
  pid_t pid = -1;
  int output_fd = -1;  // its standard output
};

// What a test does in the child process, in the program's directory, just
// before the program starts (which keeps the process id).
using ChildSetup = std::function<void()>;

// Starts program (a path) with arguments in directory.
RunningProgram start_program(const std::string& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& directory,
                             std::optional<rlim_t> file_size_limit = std::nullopt,
                             const ChildSetup& setup = {});

inline RunningProgram start_qvlconv(const std::vector<std::string>& arguments,
                                    const std::filesystem::path& directory) {
  return start_program(QVLCONV_PATH, arguments, directory);
}

// Reads the program's output to its end and waits for it.
RunResult finish(RunningProgram& program);

// Runs qvlconv in directory; a file_size_limit sets RLIMIT_FSIZE with
// SIGXFSZ ignored, so that writes past it fail.
RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& directory,
                      std::optional<rlim_t> file_size_limit = std::nullopt,
                      const ChildSetup& setup = {});

inline RunResult run_qvlconv(const std::vector<std::string>& arguments,
                             const std::filesystem::path& directory,
                             std::optional<rlim_t> file_size_limit = std::nullopt,
                             const ChildSetup& setup = {}) {
  return run_program(QVLCONV_PATH, arguments, directory, file_size_limit, setup);
}

// Runs a program of the build machine, without the launcher, and keeps its
// report as it is.
RunResult run_native_program(const std::string& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& directory);

// Where a run makes its files: as the system lets it, and as in a chroot
// without /proc, where a file without a name could never be given one and
// the program makes a temporary file with a name. The second needs root: a
// mount namespace of its own, with an empty file system over the process's
// /proc/PID/fd.
enum class ProcMode { mounted, hidden };
// The modes this machine can run, the first always.
std::vector<ProcMode> proc_modes();
// start_program and run_program, in mode.
RunningProgram start_program_in(ProcMode mode, const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::filesystem::path& directory,
                                const ChildSetup& setup = {});
RunResult run_program_in(ProcMode mode, const std::string& program,
                         const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory, const ChildSetup& setup = {});

// Waits up to seconds for the process to hold a file in directory open for
// writing (its target, with a name or without); false when it never does.
bool wait_until_writing_in(pid_t pid, const std::filesystem::path& directory, int seconds);

// A fresh, empty directory that is removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory() : ScratchDirectory(std::filesystem::temp_directory_path()) {}
  // In parent instead of the system's temporary directory.
  explicit ScratchDirectory(const std::filesystem::path& parent);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::filesystem::path operator/(const std::string& name) const {
    return path_ / name;
  }
  // Names of the files in the directory, sorted.
  [[nodiscard]] std::vector<std::string> entries() const { return entries_of(path_); }
  static std::vector<std::string> entries_of(const std::filesystem::path& directory);

 private:
  std::filesystem::path path_;
};

// True while a run's unfinished target lies in dir.
bool has_temporary_file(const ScratchDirectory& dir);

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Why a system call failed, as a message's next line gives it.
enum class Reason {
  none,  // no system call failed: the program's own refusal, and no line
  no_such_file,
  no_such_directory,  // a directory part of the name
  not_a_directory,    // a directory part that is a file
  is_a_directory,
  permission_denied,
  name_too_long,
  invalid_name,  // Windows only: a name with characters that no file name holds
  file_too_large,
  no_space,
  io_error,
};
// The line as the programs under test state it: the C library's text
// (strerror), or the Windows system's message for the error code that the
// Windows programs meet in the same case, with its line end.
std::string reason_line(Reason reason);

// The banner every run starts with.
inline constexpr const char* kBanner =
    "ProTracker 1.1B module to Quarvel module 1.0 compiler\n"
    "Version 1.1 (c) 2026 the qvlconv developers\n";

}  // namespace qvl::testing
