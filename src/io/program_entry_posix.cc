// The POSIX half of program_entry.h: the arguments are the system's bytes.
#include "io/file.h"
#include "io/program_entry.h"

int main(int argc, char** argv) {
  // Started with a standard descriptor closed (by cron, a daemon, `<&-`),
  // the next file opened would take its number, and the report would be
  // written into the target.
  if (!qvl::open_closed_standard_descriptors()) {
    return qvl::kStatusWithoutStandardDescriptors;
  }
  return qvl::command_main(argc, argv);
}
