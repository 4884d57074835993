// The qvl2mod command: rebuilds a ProTracker module from a Quarvel module.
#pragma once

#include <cstdio>
#include <string>

namespace qvl {

// The default output name: the base name of the input up to its first '.',
// with ".mod", in the current directory.
std::string default_module_name(const std::string& input_name);

// Returns its exit status (exit_status.h), as qvlconv's: written, refused,
// or the output could not be written.
int run_qvl2mod(int argc, const char* const* argv, std::FILE* console);

}  // namespace qvl
