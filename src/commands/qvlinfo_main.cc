// qvlinfo: shows and checks a Quarvel 1.0 module. See qvlinfo.h.
#include <cstdio>

#include "commands/qvlinfo.h"

int main(int argc, char** argv) { return qvl::run_qvlinfo(argc, argv, stdout); }
