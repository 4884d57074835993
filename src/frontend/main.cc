// qvlconv: converts a 31-sample, 4-channel ProTracker module into a
// Quarvel 1.0 module. All of the work is in the library; see run.h.
#include <csignal>
#include <cstdio>

#include "frontend/run.h"
#include "io/interrupt_cleanup.h"

int main(int argc, char** argv) {
  // A target past the file size limit then fails with an error that the
  // run reports, instead of killing the process.
  std::signal(SIGXFSZ, SIG_IGN);
  qvl::install_interrupt_cleanup();
  return qvl::run_qvlconv(argc, argv, stdout);
}
