// qvlconv: converts a 31-sample, 4-channel ProTracker module into a
// Quarvel 1.0 module. All of the work is in the library; see qvlconv.h.
#include <cstdio>

#include "commands/qvlconv.h"
#include "io/interrupt_cleanup.h"
#include "io/program_entry.h"

int qvl::command_main(int argc, const char* const* argv) {
  install_interrupt_cleanup();
  return run_qvlconv(argc, argv, stdout);
}
