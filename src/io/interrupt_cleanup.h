// Removes an unfinished output file when the run is interrupted, then ends
// the process as the interruption would have: on POSIX systems by SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2 or SIGALRM
// (interrupt_cleanup_posix.cc), on Windows by Ctrl-C, Ctrl-Break or closing
// the console (interrupt_cleanup_windows.cc).
// One file at a time is guarded.
#pragma once

#include <memory>

namespace qvl {

// Installs the handlers, and (on POSIX systems) lets a write past the file
// size limit fail with an error that the run reports instead of killing the
// process; call once, early in command_main. Includes
// keep_running_when_console_closes().
void install_interrupt_cleanup();

// A reader of the console that goes away (`qvlconv song.mod | head -1`)
// makes the report's writes fail instead of ending the process: the run
// goes on, and its status tells what became of the target.
void keep_running_when_console_closes();

// Holds off interruptions for its lifetime, so that a file is never
// created, renamed or removed unguarded half-way.
class GuardedSignalsBlocked {
 public:
  GuardedSignalsBlocked();
  ~GuardedSignalsBlocked();
  GuardedSignalsBlocked(const GuardedSignalsBlocked&) = delete;
  GuardedSignalsBlocked& operator=(const GuardedSignalsBlocked&) = delete;

 private:
  // What the system needs to undo the block: the previous signal mask.
  struct Previous;
  std::unique_ptr<Previous> previous_;
};

// The file to remove on an interruption, or nullptr for none. Call with
// interruptions held off. On POSIX systems a path of PATH_MAX bytes or more
// is not guarded.
void guard_file_on_interrupt(const char* path);

}  // namespace qvl
