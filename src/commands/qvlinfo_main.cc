// qvlinfo: shows and checks a Quarvel 1.0 module. See qvlinfo.h.
#include <cstdio>

#include "commands/qvlinfo.h"
#include "io/interrupt_cleanup.h"
#include "io/program_entry.h"

int qvl::command_main(int argc, const char* const* argv) {
  keep_running_when_console_closes();
  return run_qvlinfo(argc, argv, stdout);
}
