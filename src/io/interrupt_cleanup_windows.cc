// The Windows half of interrupt_cleanup.h. Ctrl-C, Ctrl-Break, closing the
// console window, logging off and shutting down call the console control
// handler on a thread of its own while the run goes on; a lock held around
// every create, rename and remove of a guarded file keeps the two apart.
#include "io/interrupt_cleanup.h"

#include <windows.h>

#include <string>

#include "io/wide_text.h"

namespace qvl {
namespace {

// What the handler's thread and the run share; the handler can reach
// nothing but globals.
struct Guarded {
  SRWLOCK lock = SRWLOCK_INIT;
  std::wstring path;  // empty for none
};
Guarded g_guarded;

// How a console program ends on Ctrl-C when it does nothing about it.
constexpr UINT kInterruptedStatus = 0xC000013A;  // STATUS_CONTROL_C_EXIT

BOOL WINAPI remove_guarded_file(DWORD /*event*/) {
  // Never released: the process ends with the lock held, so the run cannot
  // rename the file into place behind the handler's back.
  ::AcquireSRWLockExclusive(&g_guarded.lock);
  if (!g_guarded.path.empty()) {
    // The file is still open for writing; it was created shared for
    // deletion, and goes with the last handle, when the process ends.
    ::DeleteFileW(g_guarded.path.c_str());
  }
  // Ends at once, without the runtime's clean-up, which could wait for a
  // lock that the run's thread holds.
  ::TerminateProcess(::GetCurrentProcess(), kInterruptedStatus);
  return TRUE;
}

}  // namespace

// A write to a pipe without a reader fails there, with no signal to ignore.
void keep_running_when_console_closes() {}

void install_interrupt_cleanup() { ::SetConsoleCtrlHandler(remove_guarded_file, TRUE); }

struct GuardedSignalsBlocked::Previous {};

GuardedSignalsBlocked::GuardedSignalsBlocked() { ::AcquireSRWLockExclusive(&g_guarded.lock); }

GuardedSignalsBlocked::~GuardedSignalsBlocked() { ::ReleaseSRWLockExclusive(&g_guarded.lock); }

void guard_file_on_interrupt(const char* path) {
  if (path == nullptr) {
    g_guarded.path.clear();
    return;
  }
  const std::u16string text = utf16_from_utf8(path);
  g_guarded.path.assign(text.begin(), text.end());
}

}  // namespace qvl
