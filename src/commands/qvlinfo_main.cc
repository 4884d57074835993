// qvlinfo: shows and checks a Quarvel 1.0 module. See qvlinfo.h.
#include <cstdio>

#include "commands/qvlinfo.h"
#include "io/interrupt_cleanup.h"

int main(int argc, char** argv) {
  qvl::keep_running_when_console_closes();
  return qvl::run_qvlinfo(argc, argv, stdout);
}
