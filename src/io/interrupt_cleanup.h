// Removes an unfinished output file when the process is ended by SIGINT,
// SIGTERM, SIGHUP or SIGQUIT, then lets the signal end the process as it
// would have. One file at a time is guarded.
#pragma once

#include <signal.h>

namespace qvl {

// Installs the handlers, and lets a write past the file size limit fail
// with an error that the run reports instead of killing the process; call
// once, early in main. Includes keep_running_when_console_closes().
void install_interrupt_cleanup();

// A reader of the console that goes away (`qvlconv song.mod | head -1`)
// makes the report's writes fail instead of ending the process: the run
// goes on, and its status tells what became of the target.
void keep_running_when_console_closes();

// Blocks the guarded signals for its lifetime, so that a file is never
// created, renamed or removed unguarded half-way.
class GuardedSignalsBlocked {
 public:
  GuardedSignalsBlocked();
  ~GuardedSignalsBlocked();
  GuardedSignalsBlocked(const GuardedSignalsBlocked&) = delete;
  GuardedSignalsBlocked& operator=(const GuardedSignalsBlocked&) = delete;

 private:
  sigset_t previous_{};
};

// The file to remove on a signal, or nullptr for none. Call with the
// signals blocked. A path of PATH_MAX bytes or more is not guarded.
void guard_file_on_interrupt(const char* path);

}  // namespace qvl
