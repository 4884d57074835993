// The POSIX half of program_entry.h: the arguments are the system's bytes.
#include "io/program_entry.h"

int main(int argc, char** argv) { return qvl::command_main(argc, argv); }
