// The Windows half of file.h. Names arrive in UTF-8 and reach the system in
// UTF-16 through its wide calls, so that any name works whatever the code
// page; descriptors are the C runtime's, opened in binary mode.
// rand_s, the system's unpredictable numbers, is declared only on request.
#define _CRT_RAND_S
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>

#include "io/file.h"
#include "io/wide_text.h"

namespace qvl {
namespace {

std::wstring wide(const std::string& path) {
  const std::u16string text = utf16_from_utf8(path);
  return {text.begin(), text.end()};
}

// The volume's serial number and the file's index: the same for every name
// and hard link of one file, and names differing in letter case open the
// same file anyway.
std::optional<FileIdentity> identity_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information)) {
    return std::nullopt;
  }
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

DWORD attributes_of(const std::string& path) { return ::GetFileAttributesW(wide(path).c_str()); }

// No Windows file system (NTFS, FAT, exFAT) takes a name of more than 255
// UTF-16 units, and not every layer says so (wine finds such a name merely
// missing).
bool longer_than_any_name(const std::string& path) {
  constexpr std::size_t kLongestName = 255;
  return utf16_from_utf8(path.substr(directory_of(path).size())).size() > kLongestName;
}

// Errors are the system's codes, which its messages name; the C runtime
// keeps the code of a failed call in _doserrno, and sets errno alone where
// it found the fault itself, which the nearest code then stands for.
void clear_runtime_error() { _doserrno = 0; }

int runtime_error() {
  if (_doserrno != 0) {
    return static_cast<int>(_doserrno);
  }
  switch (errno) {
    case ENOSPC:
      return ERROR_DISK_FULL;
    case EACCES:
      return ERROR_ACCESS_DENIED;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EMFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EPIPE:
      return ERROR_BROKEN_PIPE;
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

int last_error() { return static_cast<int>(::GetLastError()); }

// The runtime moves at most INT_MAX bytes in one call.
unsigned chunk_size(std::size_t size) {
  return static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
}

}  // namespace

void FileDescriptor::reset(int fd) {
  if (fd_ >= 0) {
    ::_close(fd_);
  }
  fd_ = fd;
}

int FileDescriptor::close() {
  if (fd_ < 0) {
    return 0;
  }
  clear_runtime_error();
  const int result = ::_close(fd_);
  fd_ = -1;
  return result == 0 ? 0 : runtime_error();
}

OpenedFile open_for_reading(const std::string& path) {
  OpenedFile file;
  if (longer_than_any_name(path)) {
    file.error = ERROR_FILENAME_EXCED_RANGE;
    return file;
  }
  clear_runtime_error();
  file.fd.reset(::_wopen(wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
  if (!file.fd.valid()) {
    file.error = runtime_error();
    return file;
  }
  struct _stat64 status {};
  if (::_fstat64(file.fd.get(), &status) != 0) {
    file.error = runtime_error();
    file.fd.reset();
    return file;
  }
  if ((status.st_mode & _S_IFMT) == _S_IFDIR) {
    file.error = ERROR_ACCESS_DENIED;  // what the system says of opening one
    file.fd.reset();
    return file;
  }
  if ((status.st_mode & _S_IFMT) == _S_IFREG) {
    file.regular_size = static_cast<std::uint64_t>(status.st_size);
    // A file whose identity is unknown can't be told from the target.
    const auto identity = identity_of(reinterpret_cast<HANDLE>(::_get_osfhandle(file.fd.get())));
    if (!identity) {
      file.error = last_error();
      file.fd.reset();
      return file;
    }
    file.identity = *identity;
  }
  return file;
}

bool names_same_file(const std::string& path, const FileIdentity& identity) {
  // Opened for nothing but its identity, sharing everything with whoever
  // has it open; FILE_FLAG_BACKUP_SEMANTICS lets directories open too.
  const HANDLE handle =
      ::CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  const auto other = identity_of(handle);
  ::CloseHandle(handle);
  return other && other->device == identity.device && other->file == identity.file;
}

NodeStatus inspect_node(const std::string& path) {
  NodeStatus node;
  node.file = path;
  if (longer_than_any_name(path)) {
    node.kind = NodeKind::unusable;
    node.error = ERROR_FILENAME_EXCED_RANGE;
    return node;
  }
  const DWORD attributes = attributes_of(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Any other error (a name too long, characters that Windows refuses in a
    // name, no such directory) means that no file can have this name.
    const int error = last_error();
    node.kind = error == ERROR_FILE_NOT_FOUND ? NodeKind::none : NodeKind::unusable;
    node.error = node.kind == NodeKind::none ? 0 : error;
    return node;
  }
  node.name_taken = true;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    node.kind = NodeKind::directory;
    node.error = ERROR_ACCESS_DENIED;  // what the system says of writing one
    return node;
  }
  node.kind = NodeKind::regular;
  // Windows moves no file over a read-only one.
  node.writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  node.error = node.writable ? 0 : ERROR_ACCESS_DENIED;
  return node;
}

IoResult read_some(int fd, std::span<std::uint8_t> into) {
  clear_runtime_error();
  const int got = ::_read(fd, into.data(), chunk_size(into.size()));
  if (got >= 0) {
    return {static_cast<std::size_t>(got), 0};
  }
  return {0, runtime_error()};
}

IoResult write_some(int fd, std::span<const std::uint8_t> bytes) {
  clear_runtime_error();
  const int put = ::_write(fd, bytes.data(), chunk_size(bytes.size()));
  if (put >= 0) {
    return {static_cast<std::size_t>(put), 0};
  }
  return {0, runtime_error()};
}

CreatedFile create_new_file(const std::string& path) {
  CreatedFile created;
  // Shared for deletion, so that an interrupted run can remove the name
  // while the file is still being written.
  const HANDLE handle =
      ::CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    created.error = last_error();
    created.name_taken =
        created.error == ERROR_FILE_EXISTS || created.error == ERROR_ALREADY_EXISTS;
    return created;
  }
  clear_runtime_error();
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    created.error = runtime_error();
    ::CloseHandle(handle);
    ::DeleteFileW(wide(path).c_str());
    return created;
  }
  created.fd.reset(fd);
  return created;
}

// Windows has no file without a name: the temporary file is named from the
// start, and removed on an interruption.
FileDescriptor create_unnamed_file(const std::string& /*directory*/) { return {}; }

Placement name_unnamed_file(int /*fd*/, const std::string& /*path*/) {
  return {Placed::failed, ERROR_CALL_NOT_IMPLEMENTED};
}

int rename_replacing(const std::string& from, const std::string& to) {
  return ::MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0
             ? 0
             : last_error();
}

Placement rename_without_replacing(const std::string& from, const std::string& to) {
  if (::MoveFileExW(wide(from).c_str(), wide(to).c_str(), 0) != 0) {
    return {};
  }
  const int error = last_error();
  return {error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Placed::name_taken
                                                                      : Placed::failed,
          error};
}

void remove_file(const std::string& path) { ::DeleteFileW(wide(path).c_str()); }

void copy_protection(int /*fd*/, const std::string& /*replaced_file*/,
                     const FileProtection& /*protection*/) {}

// Windows names no FIFO or device that inspect_node() reports as one.
CreatedFile open_for_writing_into(const std::string& /*path*/) { return {}; }

bool same_open_file(int fd, std::FILE* stream) {
  if (stream == nullptr) {
    return false;
  }
  const auto one = identity_of(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)));
  const auto other = identity_of(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream))));
  return one && other && one->device == other->device && one->file == other->file;
}

std::uint64_t unpredictable_number() {
  unsigned high = 0;
  unsigned low = 0;
  if (::rand_s(&high) != 0 || ::rand_s(&low) != 0) {
    // Not on any Windows that runs the program; a name still unlike those
    // of other processes.
    return (std::uint64_t{::GetCurrentProcessId()} << 32) ^ ::GetTickCount64();
  }
  return (std::uint64_t{high} << 32) | low;
}

// The C runtime keeps descriptors 0, 1 and 2 for standard input, output and
// error even when the process has none of them, and never hands them out to
// a file it opens: nothing to do.
bool open_closed_standard_descriptors() { return true; }

std::string directory_of(const std::string& path) {
  // "C:song.mod" lies in drive C's current directory: "C:" is its directory.
  const std::size_t separator = path.find_last_of("/\\:");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::optional<std::string> name_in_any_case(const std::string& path) {
  // The file system finds the name in any case, and says how the file's
  // own is written. A name with a wildcard is no file's.
  WIN32_FIND_DATAW found{};
  const HANDLE search = path.find_first_of("*?") == std::string::npos
                            ? ::FindFirstFileW(wide(path).c_str(), &found)
                            : INVALID_HANDLE_VALUE;
  if (search == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  ::FindClose(search);
  const std::wstring_view name = found.cFileName;
  return directory_of(path) + utf8_from_utf16(std::u16string(name.begin(), name.end()));
}

}  // namespace qvl
