// qvl2mod: rebuilds a ProTracker module from a Quarvel 1.0 module. See
// qvl2mod.h.
#include <csignal>
#include <cstdio>

#include "frontend/qvl2mod.h"
#include "io/interrupt_cleanup.h"

int main(int argc, char** argv) {
  std::signal(SIGXFSZ, SIG_IGN);
  qvl::install_interrupt_cleanup();
  return qvl::run_qvl2mod(argc, argv, stdout);
}
