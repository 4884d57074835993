// The POSIX half of interrupt_cleanup.h.
#include "io/interrupt_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace qvl {
namespace {

// The signals that end a process by default and that users, shells and
// timeouts (timeout -s, alarm()) send. SIGKILL can't be caught; on Linux the
// file has no name while it is written, so it leaves nothing either.
constexpr int kGuardedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};

// A signal handler can reach nothing but globals; these are the only ones.
char g_guarded_path[PATH_MAX];
volatile sig_atomic_t g_guarding = 0;

extern "C" void remove_guarded_file(int signal_number) {
  if (g_guarding != 0) {
    ::unlink(g_guarded_path);
  }
  // SA_RESETHAND restored the default action; the signal stays blocked
  // until this handler returns, and then ends the process.
  ::raise(signal_number);
}

sigset_t guarded_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : kGuardedSignals) {
    sigaddset(&set, signal_number);
  }
  return set;
}

}  // namespace

void keep_running_when_console_closes() { ::signal(SIGPIPE, SIG_IGN); }

void install_interrupt_cleanup() {
  ::signal(SIGXFSZ, SIG_IGN);
  keep_running_when_console_closes();
  struct sigaction action {};
  action.sa_handler = remove_guarded_file;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kGuardedSignals) {
    struct sigaction previous {};
    // A signal that the caller ignores (nohup, for one) stays ignored.
    if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
      continue;
    }
    ::sigaction(signal_number, &action, nullptr);
  }
}

struct GuardedSignalsBlocked::Previous {
  sigset_t mask;
};

GuardedSignalsBlocked::GuardedSignalsBlocked() : previous_(std::make_unique<Previous>()) {
  const sigset_t set = guarded_set();
  ::sigprocmask(SIG_BLOCK, &set, &previous_->mask);
}

GuardedSignalsBlocked::~GuardedSignalsBlocked() {
  ::sigprocmask(SIG_SETMASK, &previous_->mask, nullptr);
}

void guard_file_on_interrupt(const char* path) {
  if (path == nullptr || std::strlen(path) >= sizeof g_guarded_path) {
    g_guarding = 0;
    return;
  }
  std::memcpy(g_guarded_path, path, std::strlen(path) + 1);
  g_guarding = 1;
}

}  // namespace qvl
