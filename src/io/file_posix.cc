// The POSIX half of file.h, with Linux's own calls where it has them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "io/file.h"
#include "io/wide_text.h"

namespace qvl {
namespace {

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd = -1;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

FileIdentity identity_of(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

bool same_identity(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

NodeKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) {
    return NodeKind::regular;
  }
  if (S_ISDIR(mode)) {
    return NodeKind::directory;
  }
  if (S_ISFIFO(mode)) {
    return NodeKind::fifo;
  }
  if (S_ISCHR(mode)) {
    return NodeKind::character_device;
  }
  return NodeKind::other;
}

// The name by which Linux reaches an open file, even one without a name.
std::string descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The name a symbolic link finally leads to, as an absolute path, or empty
// when it leads nowhere that has a name (a file that was removed, a pipe).
std::string resolved_name(const std::string& path, const struct stat& target) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  struct stat status {};
  if (resolved == nullptr || ::stat(resolved.get(), &status) != 0 ||
      !same_identity(status, target)) {
    return {};
  }
  return resolved.get();
}

}  // namespace

void FileDescriptor::reset(int fd) {
  if (fd_ >= 0) {
    ::close(fd_);
  }
  fd_ = fd;
}

int FileDescriptor::close() {
  if (fd_ < 0) {
    return 0;
  }
  // After close() fails the descriptor is gone on Linux; never retry it.
  const int result = ::close(fd_);
  fd_ = -1;
  return result == 0 ? 0 : errno;
}

OpenedFile open_for_reading(const std::string& path) {
  OpenedFile file;
  file.fd.reset(open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.fd.valid()) {
    file.error = errno;
    return file;
  }
  struct stat status {};
  if (::fstat(file.fd.get(), &status) != 0) {
    file.error = errno;
    file.fd.reset();
    return file;
  }
  if (S_ISDIR(status.st_mode)) {
    file.error = EISDIR;  // what reading it would say
    file.fd.reset();
    return file;
  }
  file.identity = identity_of(status);
  if (S_ISREG(status.st_mode)) {
    file.regular_size = static_cast<std::uint64_t>(status.st_size);
  }
  return file;
}

bool names_same_file(const std::string& path, const FileIdentity& identity) {
  struct stat other {};
  if (::stat(path.c_str(), &other) != 0) {
    return false;
  }
  const FileIdentity found = identity_of(other);
  return found.device == identity.device && found.file == identity.file;
}

NodeStatus inspect_node(const std::string& path) {
  NodeStatus node;
  node.file = path;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    // Any other error (a name too long, a directory part that is a file)
    // means that no file can have this name.
    node.kind = errno == ENOENT ? NodeKind::none : NodeKind::unusable;
    node.error = node.kind == NodeKind::none ? 0 : errno;
    return node;
  }
  node.name_taken = true;
  const bool link = S_ISLNK(status.st_mode);
  if (link && ::stat(path.c_str(), &status) != 0) {
    node.kind = NodeKind::unusable;
    node.error = errno;  // a dangling link: "No such file or directory"
    return node;
  }
  node.kind = kind_of(status.st_mode);
  if (node.kind == NodeKind::directory) {
    node.error = EISDIR;  // what opening it to write would say
  }
  if (node.kind != NodeKind::regular) {
    return node;
  }
  if (link) {
    // The file is replaced where it lies, and the link kept.
    node.file = resolved_name(path, status);
    if (node.file.empty()) {
      node.kind = NodeKind::unusable;
      node.error = ENOENT;
      return node;
    }
  }
  node.writable = ::faccessat(AT_FDCWD, node.file.c_str(), W_OK, AT_EACCESS) == 0;
  node.error = node.writable ? 0 : errno;
  node.protection = {static_cast<std::uint32_t>(status.st_mode & 07777),
                     static_cast<std::uint32_t>(status.st_uid),
                     static_cast<std::uint32_t>(status.st_gid)};
  return node;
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
  created.fd.reset(open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!created.fd.valid()) {
    created.error = errno;
    created.name_taken = errno == EEXIST;
  }
  return created;
}

FileDescriptor create_unnamed_file(const std::string& directory) {
  FileDescriptor fd;
#if defined(O_TMPFILE)
  fd.reset(open_retrying(directory.empty() ? "." : directory.c_str(),
                         O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  // Without /proc (in a chroot, say) it could never be given its name.
  struct stat status {};
  if (fd.valid() && ::stat(descriptor_path(fd.get()).c_str(), &status) != 0) {
    fd.reset();
  }
#else
  static_cast<void>(directory);
#endif
  return fd;
}

// How a call that puts a file under a name went, from its result and errno.
Placement placement_of(int result) {
  if (result == 0) {
    return {};
  }
  return {errno == EEXIST ? Placed::name_taken : Placed::failed, errno};
}

Placement name_unnamed_file(int fd, const std::string& path) {
  return placement_of(
      ::linkat(AT_FDCWD, descriptor_path(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW));
}

int rename_replacing(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

Placement rename_without_replacing(const std::string& from, const std::string& to) {
#if defined(RENAME_NOREPLACE)
  const Placement renamed =
      placement_of(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
  if (renamed.placed != Placed::failed ||
      (renamed.error != EINVAL && renamed.error != ENOSYS && renamed.error != ENOTSUP)) {
    return renamed;
  }
#endif
  // A file system that can't rename so (NFS): a new hard link fails just as
  // surely where the name exists.
  const Placement linked = placement_of(::link(from.c_str(), to.c_str()));
  if (linked.placed == Placed::done) {
    ::unlink(from.c_str());
  }
  if (linked.placed != Placed::failed ||
      (linked.error != EPERM && linked.error != EMLINK && linked.error != ENOSYS &&
       linked.error != ENOTSUP)) {
    return linked;
  }
  // One without hard links either (FAT; the browser build's memory, which
  // says EMLINK): the name is looked at just before the rename, as near to
  // one step as it allows.
  struct stat existing {};
  if (::lstat(to.c_str(), &existing) == 0) {
    return {Placed::name_taken, EEXIST};
  }
  return placement_of(::rename(from.c_str(), to.c_str()));
}

void remove_file(const std::string& path) { ::unlink(path.c_str()); }

void copy_protection(int fd, const std::string& replaced_file, const FileProtection& protection) {
  // Where this user may not give the file away, it keeps at least the group
  // when the user belongs to it.
  const bool owner_kept = ::fchown(fd, protection.owner, protection.group) == 0;
  const bool group_kept = owner_kept || ::fchown(fd, static_cast<uid_t>(-1), protection.group) == 0;
#if defined(__linux__)
  // Entries for other users and groups protect the file as much as its
  // permission bits do. No other extended attribute is copied.
  const char* const kAccessAcl = "system.posix_acl_access";
  const ssize_t size = ::getxattr(replaced_file.c_str(), kAccessAcl, nullptr, 0);
  if (size > 0 && size <= 65536) {
    std::vector<char> acl(static_cast<std::size_t>(size));
    if (::getxattr(replaced_file.c_str(), kAccessAcl, acl.data(), acl.size()) == size) {
      ::fsetxattr(fd, kAccessAcl, acl.data(), acl.size(), 0);
    }
  }
#else
  static_cast<void>(replaced_file);
#endif
  // Last, as a change of owner clears the set-user-ID and set-group-ID bits.
  // A file that is not the old owner's (or group's) does not run as this
  // user (or group) instead.
  mode_t mode = protection.mode;
  if (!owner_kept) {
    mode &= ~static_cast<mode_t>(S_ISUID);
  }
  if (!group_kept) {
    mode &= ~static_cast<mode_t>(S_ISGID);
  }
  ::fchmod(fd, mode);
}

CreatedFile open_for_writing_into(const std::string& path) {
  CreatedFile opened;
  opened.fd.reset(open_retrying(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (!opened.fd.valid()) {
    opened.error = errno;
    return opened;
  }
  struct stat status {};
  if (::fstat(opened.fd.get(), &status) != 0) {
    opened.error = errno;
    opened.fd.reset();
  } else if (!(S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) {
    opened.fd.reset();  // no longer what it was: refused by the rules, not the system
  }
  return opened;
}

bool same_open_file(int fd, std::FILE* stream) {
  struct stat one {};
  struct stat other {};
  return stream != nullptr && ::fstat(fd, &one) == 0 && ::fstat(::fileno(stream), &other) == 0 &&
         same_identity(one, other);
}

std::uint64_t unpredictable_number() {
  std::uint64_t number = 0;
  if (::getentropy(&number, sizeof number) == 0) {
    return number;
  }
  // A kernel without the call: different in every process and on every
  // call, which is what the exclusive creation of a name needs most.
  number = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  return number ^ (static_cast<std::uint64_t>(::getpid()) << 40);
}

bool open_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    // The lowest free descriptor is this one, as those below it are open.
    const int opened = open_retrying("/dev/null", O_RDWR);
    if (opened != fd) {
      if (opened >= 0) {
        ::close(opened);
      }
      return false;
    }
  }
  return true;
}

std::string directory_of(const std::string& path) {
  const std::size_t separator = path.rfind('/');
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::optional<std::string> name_in_any_case(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0) {
    return path;
  }
  const std::string directory = directory_of(path);
  const std::string name = path.substr(directory.size());
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(
      ::opendir(directory.empty() ? "." : directory.c_str()), ::closedir);
  if (name.empty() || entries == nullptr) {
    return std::nullopt;
  }
  std::optional<std::string> first;
  while (const struct dirent* entry = ::readdir(entries.get())) {
    const std::string_view found = entry->d_name;
    if (same_letters(found, name) && (!first || found < *first)) {
      first = found;
    }
  }
  if (!first) {
    return std::nullopt;
  }
  return directory + *first;
}

}  // namespace qvl
