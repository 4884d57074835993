// The POSIX half of file.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "io/file.h"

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
  struct stat status {};
  if (file.fd.valid() && (::fstat(file.fd.get(), &status) != 0 || S_ISDIR(status.st_mode))) {
    file.fd.reset();
  }
  file.identity = {static_cast<std::uint64_t>(status.st_dev),
                   static_cast<std::uint64_t>(status.st_ino)};
  if (S_ISREG(status.st_mode)) {
    file.regular_size = static_cast<std::uint64_t>(status.st_size);
  }
  return file;
}

bool names_same_file(const std::string& path, const FileIdentity& identity) {
  struct stat other {};
  return ::stat(path.c_str(), &other) == 0 &&
         static_cast<std::uint64_t>(other.st_dev) == identity.device &&
         static_cast<std::uint64_t>(other.st_ino) == identity.file;
}

bool path_exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

bool is_directory(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

IoResult read_some(int fd, std::span<std::uint8_t> into) {
  for (;;) {
    const ssize_t got = ::read(fd, into.data(), into.size());
    if (got >= 0) {
      return {static_cast<std::size_t>(got), 0};
    }
    if (errno != EINTR) {
      return {0, errno};
    }
  }
}

IoResult write_some(int fd, std::span<const std::uint8_t> bytes) {
  for (;;) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put >= 0) {
      return {static_cast<std::size_t>(put), 0};
    }
    if (errno != EINTR) {
      return {0, errno};
    }
  }
}

CreatedFile create_new_file(const std::string& path) {
  CreatedFile created;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  created.fd.reset(fd);
  created.name_taken = fd < 0 && errno == EEXIST;
  return created;
}

bool rename_replacing(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

void remove_file(const std::string& path) { ::unlink(path.c_str()); }

long process_number() { return static_cast<long>(::getpid()); }

std::string directory_of(const std::string& path) {
  const std::size_t separator = path.rfind('/');
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

}  // namespace qvl
