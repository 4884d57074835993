// qvl2mod: rebuilds a ProTracker module from a Quarvel 1.0 module. See
// qvl2mod.h.
#include <cstdio>

#include "commands/qvl2mod.h"
#include "io/interrupt_cleanup.h"

int main(int argc, char** argv) {
  qvl::install_interrupt_cleanup();
  return qvl::run_qvl2mod(argc, argv, stdout);
}
