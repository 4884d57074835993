#include "io/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qvl {

void FileDescriptor::reset(int fd) {
  if (fd_ >= 0) {
    ::close(fd_);
  }
  fd_ = fd;
}

bool FileDescriptor::close() {
  if (fd_ < 0) {
    return true;
  }
  // After close() fails the descriptor is gone on Linux; never retry it.
  const int result = ::close(fd_);
  fd_ = -1;
  return result == 0;
}

OpenedFile open_for_reading(const std::string& path) {
  OpenedFile file;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  file.fd.reset(fd);
  if (file.fd.valid() &&
      (::fstat(file.fd.get(), &file.status) != 0 || S_ISDIR(file.status.st_mode))) {
    file.fd.reset();
  }
  return file;
}

bool read_all(int fd, std::vector<std::uint8_t>& bytes, int& error) {
  constexpr std::size_t kChunk = 128 * 1024;
  for (;;) {
    const std::size_t used = bytes.size();
    bytes.resize(used + kChunk);
    const ssize_t got = ::read(fd, bytes.data() + used, kChunk);
    if (got < 0 && errno == EINTR) {
      bytes.resize(used);
      continue;
    }
    bytes.resize(used + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got < 0) {
      error = errno;
      return false;
    }
    if (got == 0) {
      return true;
    }
  }
}

bool names_same_file(const std::string& path, const struct stat& status) {
  struct stat other {};
  return ::stat(path.c_str(), &other) == 0 && other.st_dev == status.st_dev &&
         other.st_ino == status.st_ino;
}

}  // namespace qvl
