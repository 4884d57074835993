// Where the system starts a command. The entry point, one per half
// (program_entry_posix.cc, program_entry_windows.cc), hands the command line
// over in UTF-8 to command_main, which each command's main file defines: on
// Windows the arguments arrive in UTF-16 and are converted once, so that
// every name the user gives reaches the program whole. Before that, each
// closed standard descriptor is opened on the null device.
#pragma once

namespace qvl {

// The status when a closed standard descriptor can't be opened on the null
// device: no command runs, and nothing can be said. It is the commands'
// refusal, as nothing was done (static_assert in commands/exit_status.h).
inline constexpr int kStatusWithoutStandardDescriptors = 1;

int command_main(int argc, const char* const* argv);

}  // namespace qvl
