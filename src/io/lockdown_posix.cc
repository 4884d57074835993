// The Linux half of lockdown.h: PR_SET_NO_NEW_PRIVS and a seccomp filter,
// built with libseccomp.
#include "io/lockdown.h"

#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <memory>

namespace qvl {

bool limit_address_space(std::uint64_t bytes) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0) {
    return false;
  }
  // Lower both, so that the process cannot raise it again.
  const auto wanted = static_cast<rlim_t>(bytes);
  limit.rlim_cur = std::min(limit.rlim_cur, wanted);
  limit.rlim_max = std::min(limit.rlim_max, wanted);
  return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

bool lock_down() {
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    return false;
  }
  // What unpacking was seen to need: the allocator's calls, reads and
  // writes on the open descriptors, futex for the C++ runtime's locks,
  // returning from a signal and ending. Nothing that names a file.
  constexpr int kAllowed[] = {
      SCMP_SYS(read),  SCMP_SYS(write),  SCMP_SYS(brk),          SCMP_SYS(mmap),
      SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(futex),        SCMP_SYS(rt_sigreturn),
      SCMP_SYS(exit),  SCMP_SYS(exit_group),
  };
  const std::unique_ptr<void, decltype(&seccomp_release)> filter(
      seccomp_init(SCMP_ACT_KILL_PROCESS), &seccomp_release);
  if (!filter) {
    return false;
  }
  for (const int call : kAllowed) {
    if (seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, call, 0) != 0) {
      return false;
    }
  }
  return seccomp_load(filter.get()) == 0;
}

}  // namespace qvl
