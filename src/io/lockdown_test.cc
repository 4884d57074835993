// The lock qvlunpack puts on itself, tried in child processes: what
// unpacking needs still works, and whatever reaches outside the process
// ends it.
#include "io/lockdown.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <vector>

namespace qvl {
namespace {

// How a child that locks itself down and then runs body ends (a wait
// status); it exits 0 when body returns, 100 when the lock fails.
int ending_of_locked(void (*body)()) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (!lock_down()) {
      ::_exit(100);
    }
    body();
    ::_exit(0);
  }
  int wait_status = 0;
  ::waitpid(child, &wait_status, 0);
  return wait_status;
}

TEST(Lockdown, LeavesWhatUnpackingNeeds) {
  const int ending = ending_of_locked([] {
    // Large allocations (mmap, mremap, munmap), small ones (brk), writing.
    std::vector<std::uint8_t> bytes(32 << 20, 1);
    bytes.resize(64 << 20, 2);
    std::vector<std::vector<char>> small(1000, std::vector<char>(100));
    if (::write(STDOUT_FILENO, "", 0) != 0 || bytes[100] != 1 || small[999].size() != 100) {
      ::_exit(1);
    }
  });
  ASSERT_TRUE(WIFEXITED(ending)) << "ended by signal " << WTERMSIG(ending);
  EXPECT_EQ(WEXITSTATUS(ending), 0);
}

TEST(Lockdown, EndsAProcessThatReachesOutside) {
  struct Case {
    const char* what;
    void (*body)();
  };
  const Case cases[] = {
      {"opening a file", [] { ::open("/dev/null", O_RDONLY); }},
      {"creating a file", [] { ::open("locked.tmp", O_WRONLY | O_CREAT, 0600); }},
      {"running a program", [] { ::execl("/bin/true", "true", nullptr); }},
      {"starting a process", [] { ::fork(); }},
      {"making a socket", [] { ::socket(AF_INET, SOCK_STREAM, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int ending = ending_of_locked(c.body);
    ASSERT_TRUE(WIFSIGNALED(ending)) << "exit status " << WEXITSTATUS(ending);
    EXPECT_EQ(WTERMSIG(ending), SIGSYS);
  }
}

}  // namespace
}  // namespace qvl
