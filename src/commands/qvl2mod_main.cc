// qvl2mod: rebuilds a ProTracker module from a Quarvel 1.0 module. See
// qvl2mod.h.
#include <cstdio>

#include "commands/qvl2mod.h"
#include "io/interrupt_cleanup.h"
#include "io/program_entry.h"

int qvl::command_main(int argc, const char* const* argv) {
  install_interrupt_cleanup();
  return run_qvl2mod(argc, argv, stdout);
}
