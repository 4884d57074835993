// Every call that the program makes to the operating system's file API:
// opening, reading and writing descriptors, creating, renaming and removing
// files, and asking what a name stands for. One interface, with a POSIX half
// (file_posix.cc) chosen by the build; nothing outside io/ includes an OS
// header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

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
  // Closes now; false when closing reports an error.
  bool close();

 private:
  int fd_ = -1;
};

// What tells one file from another, whatever name or link reaches it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
};

// An input file opened for reading.
struct OpenedFile {
  FileDescriptor fd;
  FileIdentity identity;
  // The size of a regular file; none for a pipe, a terminal or a device,
  // whose size is known only once read.
  std::optional<std::uint64_t> regular_size;
};

// Opens an existing file for reading. Fails (invalid fd) for a directory too.
OpenedFile open_for_reading(const std::string& path);

// True when path names the file of identity, through any name or link.
bool names_same_file(const std::string& path, const FileIdentity& identity);

// True when something of that name exists, a dangling link included.
bool path_exists(const std::string& path);

// True when path is a directory itself (not a link to one).
bool is_directory(const std::string& path);

// The outcome of one read or write: bytes moved, and the error number of a
// failure (0 for none). A read of 0 bytes without an error is the end.
struct IoResult {
  std::size_t count = 0;
  int error = 0;
};

// One read or write, retried when a signal interrupts it.
IoResult read_some(int fd, std::span<std::uint8_t> into);
IoResult write_some(int fd, std::span<const std::uint8_t> bytes);

// A file created under a name that nothing had, with the permissions a new
// file gets. name_taken tells a name in use from any other failure.
struct CreatedFile {
  FileDescriptor fd;
  bool name_taken = false;
};
CreatedFile create_new_file(const std::string& path);

// Renames from to to, replacing a file of that name in one step.
bool rename_replacing(const std::string& from, const std::string& to);

void remove_file(const std::string& path);

// A number no other running process has, for names of temporary files.
long process_number();

// The directory part of path, up to and including its last separator; empty
// for a name in the current directory. A file made as directory_of(path)
// plus a name lies beside path.
std::string directory_of(const std::string& path);

}  // namespace qvl
