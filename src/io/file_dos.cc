// The DOS half of file.h, over int 21h. Names are a code page's bytes, as
// DOS takes them, of at most 127; a longer one can name no file. DOS has no
// links, no owners and no files without a name: the temporary file is named
// from the start, and removed on an interruption (interrupt_cleanup_dos.cc).
// A file's identity is its true name (int 21h AH=60h: the drive, the
// directories and the name in capitals, SUBST and JOIN seen through), so
// that every name of one file gives the same.
#include <algorithm>
#include <cstring>

#include "io/dos/dos_calls.h"
#include "io/file.h"

namespace qvl {
namespace {

// A name as DOS takes it: ASCIZ on the stack, which DOS reaches.
struct DosName {
  char text[128];
  bool fits = false;

  explicit DosName(const std::string& name) {
    fits = name.size() < sizeof text && name.find('\0') == std::string::npos;
    const std::size_t length = fits ? name.size() : 0;
    std::memcpy(text, name.data(), length);
    text[length] = '\0';
  }
};

DosRegisters with_name(std::uint16_t ax, const DosName& name) {
  DosRegisters regs;
  regs.ax = ax;
  const dos::FarAddress address = dos::far_address(name.text);
  regs.ds = address.segment;
  regs.dx = address.offset;
  return regs;
}

constexpr std::uint16_t kInvalidFunction = 1;
constexpr std::uint16_t kFileNotFound = 2;
constexpr std::uint16_t kPathNotFound = 3;
constexpr std::uint16_t kAccessDenied = 5;
constexpr std::uint16_t kDiskFull = 0x27;
// A call that the critical-error handler failed: the cause is DOS's
// extended error.
constexpr std::uint16_t kFailedByHandler = 0x53;

// The error of a call that failed (carry set, the code in AX).
int error_of(const DosRegisters& regs) {
  if (regs.ax != kFailedByHandler) {
    return regs.ax;
  }
  DosRegisters extended;
  extended.ax = 0x5900;
  extended = dos::call(extended);
  return extended.ax;
}

constexpr std::uint16_t kFileExists = 0x50;
constexpr std::uint16_t kAttributeReadOnly = 0x01;
constexpr std::uint16_t kAttributeDirectory = 0x10;
// The device information word (int 21h AX=4400h): the handle is a device.
constexpr std::uint16_t kIsDevice = 0x80;

std::optional<std::uint16_t> device_information(int handle) {
  DosRegisters regs;
  regs.ax = 0x4400;
  regs.bx = static_cast<std::uint16_t>(handle);
  regs = dos::call(regs);
  if (regs.carry()) {
    return std::nullopt;
  }
  return regs.dx;
}

bool is_device(int handle) {
  const auto information = device_information(handle);
  return information && (*information & kIsDevice) != 0;
}

void close_handle(int handle) {
  DosRegisters regs;
  regs.ax = 0x3e00;
  regs.bx = static_cast<std::uint16_t>(handle);
  dos::call(regs);
}

// A handle, or -1 and the error in *error.
int open_handle(const DosName& name, std::uint16_t mode, int* error) {
  if (!name.fits) {
    *error = kPathNotFound;
    return -1;
  }
  const DosRegisters regs = dos::call(with_name(static_cast<std::uint16_t>(0x3d00 | mode), name));
  if (regs.carry()) {
    *error = error_of(regs);
    return -1;
  }
  return regs.ax;
}

std::optional<std::uint32_t> seek(int handle, std::uint16_t how, std::uint32_t offset) {
  DosRegisters regs;
  regs.ax = static_cast<std::uint16_t>(0x4200 | how);
  regs.bx = static_cast<std::uint16_t>(handle);
  regs.cx = static_cast<std::uint16_t>(offset >> 16);
  regs.dx = static_cast<std::uint16_t>(offset);
  regs = dos::call(regs);
  if (regs.carry()) {
    return std::nullopt;
  }
  return (std::uint32_t{regs.dx} << 16) | regs.ax;
}

// FNV-1a over the true name: two names of one file give one number.
std::optional<FileIdentity> identity_of(const std::string& path) {
  const DosName name(path);
  if (!name.fits) {
    return std::nullopt;
  }
  char true_name[128] = {};
  DosRegisters regs = with_name(0x6000, name);
  regs.si = regs.dx;
  const dos::FarAddress target = dos::far_address(true_name);
  regs.es = target.segment;
  regs.di = target.offset;
  regs = dos::call(regs);
  if (regs.carry()) {
    return std::nullopt;
  }
  std::uint64_t hash = 0xcbf29ce484222325;
  for (const char c : std::string_view(true_name)) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
  }
  return FileIdentity{static_cast<std::uint64_t>(true_name[0]), hash};
}

std::optional<std::uint16_t> attributes_of(const DosName& name, int* error) {
  if (!name.fits) {
    *error = kPathNotFound;
    return std::nullopt;
  }
  const DosRegisters regs = dos::call(with_name(0x4300, name));
  if (regs.carry()) {
    *error = error_of(regs);
    return std::nullopt;
  }
  return regs.cx;
}

// One read or write of at most 32 KiB: DOS counts in 16 bits. XMS memory
// lies beyond DOS's reach: its transfers go through the bounce buffer.
IoResult transfer(std::uint16_t function, int fd, std::uint8_t* bytes, std::size_t count) {
  count = std::min<std::size_t>(count, dos::kBounceSize);
  const bool reachable = dos::linear_address(bytes) + count <= dos::kFirstMegabyte;
  std::uint8_t* buffer = reachable ? bytes : dos::bounce_buffer();
  if (!reachable && function == 0x4000) {
    std::memcpy(buffer, bytes, count);
  }
  const dos::FarAddress address = dos::far_address(buffer);
  DosRegisters regs;
  regs.ax = function;
  regs.bx = static_cast<std::uint16_t>(fd);
  regs.cx = static_cast<std::uint16_t>(count);
  regs.ds = address.segment;
  regs.dx = address.offset;
  regs = dos::call(regs);
  if (regs.carry()) {
    return {0, error_of(regs)};
  }
  if (!reachable && function == 0x3f00) {
    std::memcpy(bytes, buffer, regs.ax);
  }
  // A write of fewer bytes than asked: the disk is full.
  if (function == 0x4000 && regs.ax < count) {
    return {regs.ax, regs.ax == 0 ? kDiskFull : 0};
  }
  return {regs.ax, 0};
}

}  // namespace

void FileDescriptor::reset(int fd) {
  if (fd_ >= 0) {
    close_handle(fd_);
  }
  fd_ = fd;
}

int FileDescriptor::close() {
  if (fd_ < 0) {
    return 0;
  }
  DosRegisters regs;
  regs.ax = 0x3e00;
  regs.bx = static_cast<std::uint16_t>(fd_);
  fd_ = -1;
  regs = dos::call(regs);
  return regs.carry() ? error_of(regs) : 0;
}

OpenedFile open_for_reading(const std::string& path) {
  OpenedFile file;
  // DOS opens no directory as a file ("Access denied").
  file.fd.reset(open_handle(DosName(path), 0x00, &file.error));
  if (!file.fd.valid()) {
    return file;
  }
  const auto information = device_information(file.fd.get());
  if (!information) {
    file.error = kInvalidFunction;
    file.fd.reset();
    return file;
  }
  if ((*information & kIsDevice) != 0) {
    return file;
  }
  const auto size = seek(file.fd.get(), 2, 0);
  const auto identity = identity_of(path);
  if (!size || !seek(file.fd.get(), 0, 0) || !identity) {
    file.error = kInvalidFunction;
    file.fd.reset();
    return file;
  }
  file.regular_size = *size;
  file.identity = *identity;
  return file;
}

bool names_same_file(const std::string& path, const FileIdentity& identity) {
  int error = 0;
  if (!attributes_of(DosName(path), &error)) {
    return false;
  }
  const auto other = identity_of(path);
  return other && other->device == identity.device && other->file == identity.file;
}

NodeStatus inspect_node(const std::string& path) {
  NodeStatus node;
  node.file = path;
  const DosName name(path);
  if (!name.fits) {
    node.kind = NodeKind::unusable;
    node.error = kPathNotFound;
    return node;
  }
  // A device's name (CON, NUL, PRN) names it in every directory and with
  // any extension.
  int open_error = 0;
  const int handle = open_handle(name, 0x00, &open_error);
  if (handle >= 0) {
    const bool device = is_device(handle);
    close_handle(handle);
    if (device) {
      node.name_taken = true;
      node.kind = NodeKind::character_device;
      return node;
    }
  }
  int error = 0;
  const auto attributes = attributes_of(name, &error);
  if (!attributes) {
    // Any other error (no such directory, a name DOS refuses) means that
    // no file can have this name.
    node.kind = error == kFileNotFound ? NodeKind::none : NodeKind::unusable;
    node.error = node.kind == NodeKind::none ? 0 : error;
    return node;
  }
  node.name_taken = true;
  if ((*attributes & kAttributeDirectory) != 0) {
    node.kind = NodeKind::directory;
    node.error = kAccessDenied;  // what DOS says of writing one
    return node;
  }
  node.kind = NodeKind::regular;
  // DOS replaces no read-only file.
  node.writable = (*attributes & kAttributeReadOnly) == 0;
  node.error = node.writable ? 0 : kAccessDenied;
  return node;
}

IoResult read_some(int fd, std::span<std::uint8_t> into) {
  return transfer(0x3f00, fd, into.data(), into.size());
}

IoResult write_some(int fd, std::span<const std::uint8_t> bytes) {
  return transfer(0x4000, fd, const_cast<std::uint8_t*>(bytes.data()), bytes.size());
}

CreatedFile create_new_file(const std::string& path) {
  CreatedFile created;
  const DosName name(path);
  if (!name.fits) {
    created.error = kPathNotFound;
    return created;
  }
  DosRegisters regs = with_name(0x5b00, name);
  regs.cx = 0;  // a plain file
  regs = dos::call(regs);
  if (regs.carry()) {
    created.error = error_of(regs);
    created.name_taken = created.error == kFileExists;
    return created;
  }
  created.fd.reset(regs.ax);
  return created;
}

// DOS has no file without a name.
FileDescriptor create_unnamed_file(const std::string& /*directory*/) { return {}; }

Placement name_unnamed_file(int /*fd*/, const std::string& /*path*/) {
  return {Placed::failed, kInvalidFunction};
}

int rename_replacing(const std::string& from, const std::string& to) {
  // DOS renames over no file: the old one goes first, so that for a moment
  // neither name holds the target.
  const DosName old_name(to);
  int error = 0;
  if (attributes_of(old_name, &error)) {
    const DosRegisters removed = dos::call(with_name(0x4100, old_name));
    if (removed.carry()) {
      return error_of(removed);
    }
  }
  const Placement placement = rename_without_replacing(from, to);
  return placement.placed == Placed::done ? 0 : placement.error;
}

Placement rename_without_replacing(const std::string& from, const std::string& to) {
  const DosName old_name(from);
  const DosName new_name(to);
  if (!old_name.fits || !new_name.fits) {
    return {Placed::failed, kPathNotFound};
  }
  DosRegisters regs = with_name(0x5600, old_name);
  const dos::FarAddress target = dos::far_address(new_name.text);
  regs.es = target.segment;
  regs.di = target.offset;
  regs = dos::call(regs);
  if (!regs.carry()) {
    return {};
  }
  const int error = error_of(regs);
  int lookup_error = 0;
  // DOS says "Access denied" when the new name is taken.
  return {attributes_of(new_name, &lookup_error) ? Placed::name_taken : Placed::failed, error};
}

void remove_file(const std::string& path) {
  const DosName name(path);
  if (name.fits) {
    dos::call(with_name(0x4100, name));
  }
}

void copy_protection(int /*fd*/, const std::string& /*replaced_file*/,
                     const FileProtection& /*protection*/) {}

CreatedFile open_for_writing_into(const std::string& path) {
  CreatedFile opened;
  opened.fd.reset(open_handle(DosName(path), 0x01, &opened.error));
  if (opened.fd.valid() && !is_device(opened.fd.get())) {
    opened.fd.reset();
    opened.error = kAccessDenied;
  }
  return opened;
}

bool same_open_file(int fd, std::FILE* stream) {
  if (stream == nullptr) {
    return false;
  }
  if (fd == stream->_fileno) {
    return true;
  }
  // Two handles of one device: the console's bits, or the null device's.
  const auto one = device_information(fd);
  const auto other = device_information(stream->_fileno);
  return one && other && (*one & kIsDevice) != 0 && *one == *other;
}

std::uint64_t unpredictable_number() {
  // DOS has no source of chance: the date, and the time to a hundredth of
  // a second.
  static std::uint64_t calls = 0;
  DosRegisters date;
  date.ax = 0x2a00;
  date = dos::call(date);
  DosRegisters time;
  time.ax = 0x2c00;
  time = dos::call(time);
  std::uint64_t number = (std::uint64_t{time.cx} << 48) | (std::uint64_t{time.dx} << 32) |
                         (std::uint64_t{date.cx} << 16) | date.dx;
  number ^= ++calls * 0x9e3779b97f4a7c15;
  return number * 0xbf58476d1ce4e5b9;
}

// DOS opens the standard handles for every program.
bool open_closed_standard_descriptors() { return true; }

std::string directory_of(const std::string& path) {
  // "C:song.mod" lies in drive C's current directory: "C:" is its directory.
  const std::size_t separator = path.find_last_of("/\\:");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::optional<std::string> name_in_any_case(const std::string& path) {
  if (!inspect_node(path).name_taken) {
    return std::nullopt;
  }
  return path;
}

}  // namespace qvl
