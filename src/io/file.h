// Thin RAII over POSIX file descriptors: the program's only contact with the
// OS file API besides the streams' read() and write().
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qvl {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset(other.release());
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);
  // Closes now; false when close() reports an error.
  bool close();

 private:
  int fd_ = -1;
};

// An input file opened for reading, with what fstat() says of it.
struct OpenedFile {
  FileDescriptor fd;
  struct stat status {};
};

// Opens an existing file for reading. Fails (invalid fd) for a directory too.
OpenedFile open_for_reading(const std::string& path);

// Reads the rest of an open file. False on a read error, with errno kept
// in error.
bool read_all(int fd, std::vector<std::uint8_t>& bytes, int& error);

// True when path names the same file as status, through any name or link.
bool names_same_file(const std::string& path, const struct stat& status);

}  // namespace qvl
