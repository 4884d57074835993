// Where the system starts a command. The entry point, one per half
// (program_entry_posix.cc, program_entry_windows.cc), hands the command line
// over in UTF-8 to command_main, which each command's main file defines: on
// Windows the arguments arrive in UTF-16 and are converted once, so that
// every name the user gives reaches the program whole.
#pragma once

namespace qvl {

int command_main(int argc, const char* const* argv);

}  // namespace qvl
