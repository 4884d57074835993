// The DOS half of system_reason.h: DOS's extended error codes, in the words
// its own programs use. A call failed through the critical-error handler
// already carries the code of the error that the handler was told of
// (file_dos.cc asks DOS for it).
#include <string>

#include "io/system_reason.h"

namespace qvl {
namespace {

struct DosReason {
  int code;
  const char* text;
};

constexpr DosReason kDosReasons[] = {
    {0x01, "Invalid function"},
    {0x02, "File not found"},
    {0x03, "Path not found"},
    {0x04, "Too many open files"},
    {0x05, "Access denied"},
    {0x06, "Invalid handle"},
    {0x08, "Insufficient memory"},
    {0x0f, "Invalid drive"},
    {0x11, "Not same device"},
    {0x13, "Write protect error"},
    {0x14, "Unknown unit"},
    {0x15, "Drive not ready"},
    {0x17, "Data error (CRC)"},
    {0x19, "Seek error"},
    {0x1a, "Unknown media type"},
    {0x1b, "Sector not found"},
    {0x1d, "Write fault"},
    {0x1e, "Read fault"},
    {0x1f, "General failure"},
    {0x20, "Sharing violation"},
    {0x21, "Lock violation"},
    {0x22, "Invalid disk change"},
    {0x27, "Insufficient disk space"},
    {0x50, "File exists"},
    {0x52, "Cannot make directory entry"},
    {0x53, "Fail on INT 24"},
};

}  // namespace

std::string system_reason(int error) {
  for (const DosReason& reason : kDosReasons) {
    if (reason.code == error) {
      return reason.text;
    }
  }
  return "DOS error " + std::to_string(error);
}

}  // namespace qvl
