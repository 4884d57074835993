// The POSIX half of system_reason.h: the C library's own text.
#include <cstring>

#include "io/system_reason.h"

namespace qvl {

std::string system_reason(int error) { return std::strerror(error); }

}  // namespace qvl
