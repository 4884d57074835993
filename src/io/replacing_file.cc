#include "io/replacing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "io/interrupt_cleanup.h"

namespace qvl {

ReplacingFile::~ReplacingFile() { discard(); }

bool ReplacingFile::create(const std::string& final_name) {
  final_name_ = final_name;
  // A short name of its own rather than final_name plus a suffix, which
  // could pass the longest name the file system allows.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".qvlconv-%ld-%u.tmp", static_cast<long>(::getpid()), attempt);
    const GuardedSignalsBlocked blocked;
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_.reset(fd);
      temporary_name_ = name;
      guard_file_on_interrupt(name);
      return true;
    }
    if (errno != EEXIST && errno != EINTR) {
      return false;
    }
  }
  return false;
}

bool ReplacingFile::commit() {
  if (temporary_name_.empty()) {
    return false;
  }
  if (!fd_.close()) {
    discard();
    return false;
  }
  const GuardedSignalsBlocked blocked;
  const bool renamed = ::rename(temporary_name_.c_str(), final_name_.c_str()) == 0;
  if (!renamed) {
    ::unlink(temporary_name_.c_str());
  }
  guard_file_on_interrupt(nullptr);
  temporary_name_.clear();
  return renamed;
}

void ReplacingFile::discard() {
  fd_.reset();
  if (temporary_name_.empty()) {
    return;
  }
  const GuardedSignalsBlocked blocked;
  ::unlink(temporary_name_.c_str());
  guard_file_on_interrupt(nullptr);
  temporary_name_.clear();
}

}  // namespace qvl
