// Every call that the program makes to the operating system's file API:
// opening, reading and writing descriptors, creating, renaming and removing
// files, and asking what a name stands for. One interface, with a POSIX half
// (file_posix.cc) and a Windows half (file_windows.cc) chosen by the build;
// nothing outside io/ includes an OS header. Names are UTF-8 on both.
//
// A failure carries the error that the failing call left (errno, or the
// Windows error code: see system_reason.h), so that a message can say why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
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
  // Closes now; the error that closing reports, or 0.
  int close();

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
  int error = 0;  // why fd is invalid
};

// Opens an existing file for reading. Fails (invalid fd) for a directory
// too, with the error that says so.
OpenedFile open_for_reading(const std::string& path);

// True when path names the file of identity, through any name or link.
bool names_same_file(const std::string& path, const FileIdentity& identity);

// What a name leads to, seen before a file is written under it.
enum class NodeKind {
  none,     // nothing: a file may be created under the name
  regular,  // a regular file
  directory,
  fifo,
  character_device,  // a terminal, /dev/null
  other,             // a socket, a block device
  unusable,          // the name can't be used: too long for its file system,
                     // a dangling link or a loop of links, a directory part
                     // that is no directory or can't be searched
};

// The owner, group and permission bits of a file.
struct FileProtection {
  std::uint32_t mode = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};

struct NodeStatus {
  // Something has the name itself, a dangling link included.
  bool name_taken = false;
  // What the name leads to, symbolic links followed.
  NodeKind kind = NodeKind::none;
  // The regular file's own name, symbolic links resolved; otherwise the name
  // as given.
  std::string file;
  // For a regular file: whether this user may write it, and its protection.
  bool writable = false;
  FileProtection protection;
  // Why a regular file could not be written under the name: for a
  // directory, an unusable name, or a regular file this user may not write.
  // 0 for anything else.
  int error = 0;
};
NodeStatus inspect_node(const std::string& path);

// The outcome of one read or write: bytes moved, and the error number of a
// failure (0 for none). A read of 0 bytes without an error is the end.
struct IoResult {  // error: errno, or the Windows error code
  std::size_t count = 0;
  int error = 0;
};

// One read or write, retried when a signal interrupts it.
IoResult read_some(int fd, std::span<std::uint8_t> into);
IoResult write_some(int fd, std::span<const std::uint8_t> bytes);

// How putting a file under a name went: name_taken tells a name in use from
// any other failure.
enum class Placed { done, name_taken, failed };
struct Placement {
  Placed placed = Placed::done;
  int error = 0;  // why it failed
};

// A file created under a name that nothing had, with the permissions a new
// file gets.
struct CreatedFile {
  FileDescriptor fd;
  bool name_taken = false;
  int error = 0;  // why fd is invalid
};
CreatedFile create_new_file(const std::string& path);

// A file without a name in directory (empty for the current one), with the
// permissions a new file gets, which name_unnamed_file() gives its name only
// once it is complete: nothing is left behind if the process dies first. On
// Linux, where the file system and /proc allow it; elsewhere invalid.
FileDescriptor create_unnamed_file(const std::string& directory);
Placement name_unnamed_file(int fd, const std::string& path);

// Renames from to to, replacing a file of that name in one step. Both
// names must lie in one directory (on Windows, in one volume). The error, or
// 0.
int rename_replacing(const std::string& from, const std::string& to);

// Renames from to to in one step that fails, leaving both as they were,
// when something has the name to.
Placement rename_without_replacing(const std::string& from, const std::string& to);

void remove_file(const std::string& path);

// Gives the file open as fd the protection of the file it replaces, as far
// as this process may: owner and group, the access control list (on Linux),
// the permission bits. On Windows the new file keeps what its directory
// gives it.
void copy_protection(int fd, const std::string& replaced_file, const FileProtection& protection);

// Opens a FIFO or a character device that exists, to write into it; invalid
// for anything else. Opening a FIFO waits for its reader.
CreatedFile open_for_writing_into(const std::string& path);

// True when fd and stream are one open file (the same pipe, terminal, device
// or file).
bool same_open_file(int fd, std::FILE* stream);

// A number that no one can guess, for names of temporary files.
std::uint64_t unpredictable_number();

// Opens the null device on each of the standard descriptors 0, 1 and 2 that
// is closed, so that no file the program opens becomes one of them; false
// when that fails. Call before anything else.
bool open_closed_standard_descriptors();

// The directory part of path, up to and including its last separator; empty
// for a name in the current directory. A file made as directory_of(path)
// plus a name lies beside path.
std::string directory_of(const std::string& path);

// What has the name path in any letter case of ASCII's, as the Amiga's
// file system matches names: path itself when something has that name,
// else path's directory with the first of its entries, in byte order,
// whose name is path's last part in other letters' case; none when nothing
// has it. Windows and DOS match names so themselves.
std::optional<std::string> name_in_any_case(const std::string& path);

}  // namespace qvl
