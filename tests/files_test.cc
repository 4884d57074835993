// What the commands do with the names they write to and the descriptors they
// start with: closed standard descriptors, FIFOs, devices, sockets and links
// where a target goes, the protection of a replaced file, and a default name
// that another run takes meanwhile. POSIX only.
//
// Devices are private copies made with mknod in the scratch directory, never
// the system's own: a fault here would replace them.
#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "e2e_fixtures.h"
#include "program_runner.h"

namespace qvl::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::uint8_t> kOld = {'o', 'l', 'd'};

// tiny_song as song.mod, its target song.qvl, and the module qvl2mod
// rebuilds from that, in dir.
struct Song {
  std::vector<std::uint8_t> qvl;
  std::vector<std::uint8_t> rebuilt;
};

Song make_song(const ScratchDirectory& dir) {
  write_bytes(dir / "song.mod", build::build_module(tiny_song()));
  EXPECT_EQ(run_qvlconv({"song.mod"}, dir.path()).status, 0);
  EXPECT_EQ(run_program(QVL2MOD_PATH, {"song.qvl", "rebuilt.mod"}, dir.path()).status, 0);
  Song song{read_bytes(dir / "song.qvl"), read_bytes(dir / "rebuilt.mod")};
  fs::remove(dir / "rebuilt.mod");
  return song;
}

// What a name holds, as far as a run may change it: the kind of node, and
// where a link leads.
struct NodeState {
  mode_t type = 0;
  std::string link;
  bool operator==(const NodeState&) const = default;
};

NodeState state_of(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    return {};
  }
  NodeState state{status.st_mode & S_IFMT, {}};
  if (S_ISLNK(status.st_mode)) {
    state.link = fs::read_symlink(path).string();
  }
  return state;
}

bool make_socket(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

bool make_device(const fs::path& path, mode_t type, unsigned major, unsigned minor) {
  return ::mknod(path.c_str(), type | 0666, makedev(major, minor)) == 0;
}

// Something other than a regular file under a target's name.
struct OtherNode {
  const char* what;
  bool (*make)(const fs::path& path);
  bool qvl2mod_writes_into;  // as OUT, rather than refusing it
  // Why it can't be replaced: the system's reason where a call says so,
  // none where only the program's rule refuses it.
  Reason reason;
};

const OtherNode kOtherNodes[] = {
    {"a FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; }, true,
     Reason::none},
    {"a link to a FIFO",
     [](const fs::path& p) {
       return ::mkfifo((p.string() + "-fifo").c_str(), 0644) == 0 &&
              ::symlink((p.filename().string() + "-fifo").c_str(), p.c_str()) == 0;
     },
     true, Reason::none},
    {"a character device", [](const fs::path& p) { return make_device(p, S_IFCHR, 1, 3); }, true,
     Reason::none},
    {"a socket", make_socket, false, Reason::none},
    {"a block device", [](const fs::path& p) { return make_device(p, S_IFBLK, 7, 250); }, false,
     Reason::none},
    {"a directory", [](const fs::path& p) { return fs::create_directory(p); }, false,
     Reason::is_a_directory},
    {"a link to a directory",
     [](const fs::path& p) {
       return fs::create_directory(p.string() + "-dir") &&
              ::symlink((p.filename().string() + "-dir").c_str(), p.c_str()) == 0;
     },
     false, Reason::is_a_directory},
    {"a dangling link", [](const fs::path& p) { return ::symlink("nowhere", p.c_str()) == 0; },
     false, Reason::no_such_file},
};

// Closes the standard descriptors fds in the child, as cron, a daemon or
// `<&- >&-` leave them.
ChildSetup closing(std::vector<int> fds) {
  return [fds] {
    for (const int fd : fds) {
      ::close(fd);
    }
  };
}

TEST(StandardDescriptors, ClosedOnesNeverTakeTheReportIntoTheTarget) {
  ScratchDirectory dir;
  write_bytes(dir / "sweep.mod", build::build_module(sweep_song()));
  ASSERT_EQ(run_qvlconv({"sweep.mod"}, dir.path()).status, 0);
  const auto target = read_bytes(dir / "sweep.qvl");
  // A note number above 36: qvl2mod warns as it rebuilds.
  auto damaged = target;
  damaged[448] = 200;
  write_bytes(dir / "damaged.qvl", damaged);
  ASSERT_EQ(run_program(QVL2MOD_PATH, {"damaged.qvl", "expected.mod"}, dir.path()).status, 0);
  const auto rebuilt = read_bytes(dir / "expected.mod");

  for (const auto& closed : {std::vector<int>{0, 1}, std::vector<int>{0, 1, 2}}) {
    SCOPED_TRACE(std::to_string(closed.size()) + " descriptors closed");
    fs::remove(dir / "sweep.qvl");
    EXPECT_EQ(run_qvlconv({"sweep.mod"}, dir.path(), std::nullopt, closing(closed)).status, 0);
    EXPECT_EQ(read_bytes(dir / "sweep.qvl"), target);
    EXPECT_EQ(run_program(QVL2MOD_PATH, {"damaged.qvl", "out.mod"}, dir.path(), std::nullopt,
                          closing(closed))
                  .status,
              0);
    EXPECT_EQ(read_bytes(dir / "out.mod"), rebuilt);
    EXPECT_EQ(run_program(QVLINFO_PATH, {"damaged.qvl"}, dir.path(), std::nullopt, closing(closed))
                  .status,
              1);
  }
}

TEST(TargetName, NothingButARegularFileIsEverReplaced) {
  // qvlconv refuses every one, before any work and without waiting for a
  // FIFO's reader; qvl2mod refuses those it does not write into.
  for (const OtherNode& node : kOtherNodes) {
    SCOPED_TRACE(node.what);
    ScratchDirectory dir;
    make_song(dir);
    fs::rename(dir / "song.qvl", dir / "in.qvl");
    if (!node.make(dir / "song.qvl")) {
      std::cout << "not tested: " << node.what << " (making one needs root)\n";
      continue;
    }
    const NodeState before = state_of(dir / "song.qvl");
    const auto entries = dir.entries();

    RunResult run = run_qvlconv({"song.mod"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              std::string(kBanner) + "Can't open song.qvl!\n" + reason_line(node.reason));
    if (!node.qvl2mod_writes_into) {
      run = run_program(QVL2MOD_PATH, {"in.qvl", "song.qvl"}, dir.path());
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.output, "Can't open song.qvl!\n" + reason_line(node.reason));
    }
    EXPECT_EQ(state_of(dir / "song.qvl"), before);
    EXPECT_EQ(dir.entries(), entries);
  }
}

// A directory on another file system than the scratch directory where
// there is one (memory-backed /dev/shm), so that a temporary file made beside
// a link rather than beside the file it leads to could not be renamed.
fs::path elsewhere() {
  struct stat here {};
  struct stat shm {};
  if (::stat(fs::temp_directory_path().c_str(), &here) == 0 && ::stat("/dev/shm", &shm) == 0 &&
      here.st_dev != shm.st_dev && ::access("/dev/shm", W_OK) == 0) {
    return "/dev/shm";
  }
  return fs::temp_directory_path();
}

TEST(TargetName, ALinkLeadsToTheFileThatIsReplacedWhereItLies) {
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    const char* target;
    std::vector<std::uint8_t> Song::*made;
  } runs[] = {
      {QVLCONV_PATH, {"song.mod"}, "song.qvl", &Song::qvl},
      {QVL2MOD_PATH, {"in.qvl", "out.mod"}, "out.mod", &Song::rebuilt},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.program);
    ScratchDirectory dir;
    ScratchDirectory other(elsewhere());
    const Song song = make_song(dir);
    fs::rename(dir / "song.qvl", dir / "in.qvl");
    write_bytes(other / "real", kOld);
    fs::permissions(other / "real", fs::perms(0640));
    fs::create_symlink(other / "real", dir / r.target);

    const RunResult run = run_program(r.program, r.arguments, dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(fs::read_symlink(dir / r.target), other / "real");
    EXPECT_EQ(read_bytes(other / "real"), song.*r.made);
    EXPECT_EQ(static_cast<int>(fs::status(other / "real").permissions()), 0640);
    EXPECT_EQ(other.entries(), std::vector<std::string>{"real"});
  }
}

TEST(Qvl2modOut, AFifoOrACharacterDeviceIsWrittenInto) {
  ScratchDirectory dir;
  const Song song = make_song(dir);

  // A FIFO: its reader gets the module.
  ASSERT_EQ(::mkfifo((dir / "out.fifo").c_str(), 0644), 0);
  const int reader = ::open((dir / "out.fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  RunResult run = run_program(QVL2MOD_PATH, {"song.qvl", "out.fifo"}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "Wrote out.fifo\n");
  std::vector<std::uint8_t> received(song.rebuilt.size() + 1);
  const ssize_t got = ::read(reader, received.data(), received.size());
  ::close(reader);
  received.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  EXPECT_EQ(received, song.rebuilt);
  EXPECT_EQ(state_of(dir / "out.fifo").type, S_IFIFO);

  // The report's own file (a link to /proc/self/fd/1, as /dev/stdout is):
  // the module alone goes there, and the report to standard error.
  fs::create_symlink("/proc/self/fd/1", dir / "stdout");
  const auto errors_to_file = [] {
    const int fd = ::open("errors", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 2);
    ::close(fd);
  };
  run = run_program(QVL2MOD_PATH, {"song.qvl", "stdout"}, dir.path(), std::nullopt, errors_to_file);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, std::string(song.rebuilt.begin(), song.rebuilt.end()));
  const auto errors = read_bytes(dir / "errors");
  EXPECT_EQ(std::string(errors.begin(), errors.end()), "Wrote stdout\n");
  EXPECT_EQ(fs::read_symlink(dir / "stdout"), "/proc/self/fd/1");

  // Copies of /dev/null and /dev/full.
  if (!make_device(dir / "null", S_IFCHR, 1, 3) || !make_device(dir / "full", S_IFCHR, 1, 7)) {
    GTEST_SKIP() << "making a device needs root";
  }
  run = run_program(QVL2MOD_PATH, {"song.qvl", "null"}, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "Wrote null\n");
  run = run_program(QVL2MOD_PATH, {"song.qvl", "full"}, dir.path());
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.output, "Can't write full!\n" + reason_line(Reason::no_space));
  EXPECT_EQ(state_of(dir / "null").type, S_IFCHR);
  EXPECT_EQ(state_of(dir / "full").type, S_IFCHR);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"errors", "full", "null", "out.fifo",
                                                     "song.mod", "song.qvl", "stdout"}));
}

TEST(Qvl2modDefaultName, AFileThatAppearsMeanwhileIsKept) {
  // Two runs that make the same default name at once: the one that ends
  // second finds the other's file in place and keeps it.
  for (const ProcMode mode : proc_modes()) {
    SCOPED_TRACE(mode == ProcMode::hidden ? "/proc hidden" : "/proc mounted");
    ScratchDirectory dir;
    const Song song = make_song(dir);
    fs::remove(dir / "song.mod");
    fs::rename(dir / "song.qvl", dir / "in.qvl");
    ASSERT_EQ(::mkfifo((dir / "song.qvl").c_str(), 0644), 0);
    RunningProgram program = start_program_in(mode, QVL2MOD_PATH, {"song.qvl"}, dir.path());
    const int feed = ::open((dir / "song.qvl").c_str(), O_WRONLY);
    ASSERT_GE(feed, 0);
    ASSERT_TRUE(wait_until_writing_in(program.pid, dir.path(), 10));
    write_bytes(dir / "song.mod", kOld);
    ASSERT_EQ(::write(feed, song.qvl.data(), song.qvl.size()),
              static_cast<ssize_t>(song.qvl.size()));
    ::close(feed);
    const RunResult run = finish(program);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "song.mod exists; name it as OUT to replace it!\n");
    EXPECT_EQ(read_bytes(dir / "song.mod"), kOld);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.qvl", "song.mod", "song.qvl"}));
  }
}

// An access ACL (the system.posix_acl_access attribute) of user, group and
// others, and an entry that lets user 65534 read.
std::vector<std::uint8_t> acl_with_an_entry() {
  std::vector<std::uint8_t> acl = {2, 0, 0, 0};  // version 2, little-endian
  const auto entry = [&acl](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
    for (const unsigned shift : {0U, 8U}) {
      acl.push_back(static_cast<std::uint8_t>(tag >> shift));
    }
    for (const unsigned shift : {0U, 8U}) {
      acl.push_back(static_cast<std::uint8_t>(permissions >> shift));
    }
    for (const unsigned shift : {0U, 8U, 16U, 24U}) {
      acl.push_back(static_cast<std::uint8_t>(id >> shift));
    }
  };
  constexpr std::uint32_t kNoId = 0xFFFFFFFF;
  entry(0x01, 6, kNoId);  // the owner: rw
  entry(0x02, 4, 65534);  // user 65534: r
  entry(0x04, 4, kNoId);  // the group: r
  entry(0x10, 4, kNoId);  // the mask: r
  entry(0x20, 0, kNoId);  // others: nothing
  return acl;
}

std::vector<std::uint8_t> acl_of(const fs::path& path) {
  std::vector<std::uint8_t> acl(1024);
  const ssize_t size = ::getxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size());
  acl.resize(static_cast<std::size_t>(std::max<ssize_t>(size, 0)));
  return acl;
}

TEST(ReplacedTarget, KeepsItsOwnerGroupPermissionsAndAcl) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "giving a file to another user needs root";
  }
  const struct {
    const char* what;
    mode_t mode;
    uid_t owner;
    gid_t group;
    bool acl;
  } cases[] = {
      {"read-only", 0444, 0, 0, false},
      {"another user's", 0600, 65534, 65534, false},
      {"with an ACL entry", 0640, 0, 0, true},
  };
  for (const auto& c : cases) {
    for (const char* program : {QVLCONV_PATH, QVL2MOD_PATH}) {
      SCOPED_TRACE(std::string(c.what) + ", " + program);
      const bool qvlconv = program == std::string(QVLCONV_PATH);
      ScratchDirectory dir;
      const Song song = make_song(dir);
      const fs::path target = dir / (qvlconv ? "song.qvl" : "out.mod");
      write_bytes(target, kOld);
      ASSERT_EQ(::chown(target.c_str(), c.owner, c.group), 0);
      ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
      if (c.acl) {
        const auto acl = acl_with_an_entry();
        if (::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
          std::cout << "not tested: an ACL (the file system has none)\n";
          continue;
        }
      }
      struct stat before {};
      ASSERT_EQ(::stat(target.c_str(), &before), 0);
      const auto acl = acl_of(target);

      const RunResult run = qvlconv ? run_qvlconv({"song.mod"}, dir.path())
                                    : run_program(program, {"song.qvl", "out.mod"}, dir.path());
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_EQ(read_bytes(target), qvlconv ? song.qvl : song.rebuilt);
      struct stat after {};
      ASSERT_EQ(::stat(target.c_str(), &after), 0);
      EXPECT_NE(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_EQ(after.st_gid, before.st_gid);
      EXPECT_EQ(acl_of(target), acl);
    }
  }
}

// setpriv's arguments that run program as user and group 65534.
std::vector<std::string> as_nobody(const std::string& program, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(),
                   {"--reuid=65534", "--regid=65534", "--clear-groups", "--", program});
  return arguments;
}

TEST(SystemReason, FollowsTheMessageForAnotherUsersFiles) {
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "running as another user needs root and setpriv";
  }
  // Root's directory, which user 65534 may search but not write in, with a
  // module and a Quarvel module that only root may read.
  ScratchDirectory scratch;
  fs::permissions(scratch.path(), fs::perms(0755));
  const fs::path dir = scratch / "root's";
  fs::create_directory(dir);
  fs::permissions(dir, fs::perms(0755));
  write_bytes(dir / "song.mod", build::build_module(tiny_song()));
  ASSERT_EQ(run_qvlconv({"song.mod"}, dir).status, 0);
  write_bytes(dir / "secret.mod", read_bytes(dir / "song.mod"));
  write_bytes(dir / "secret.qvl", read_bytes(dir / "song.qvl"));
  fs::rename(dir / "song.qvl", dir / "open.qvl");
  for (const char* name : {"secret.mod", "secret.qvl"}) {
    fs::permissions(dir / name, fs::perms(0600));
  }
  const auto before = ScratchDirectory::entries_of(dir);
  const std::string denied = reason_line(Reason::permission_denied);
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    std::string said;
  } cases[] = {
      {QVLCONV_PATH, {"secret.mod"}, std::string(kBanner) + "Can't open secret.mod!\n" + denied},
      {QVLINFO_PATH, {"secret.qvl"}, "Can't open secret.qvl!\n" + denied},
      {QVL2MOD_PATH, {"secret.qvl", "/tmp/never.mod"}, "Can't open secret.qvl!\n" + denied},
      // A folder the user may not write in.
      {QVLCONV_PATH, {"song.mod"}, std::string(kBanner) + "Can't open song.qvl!\n" + denied},
      {QVL2MOD_PATH, {"open.qvl"}, "Can't open open.mod!\n" + denied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    const RunResult run = run_program("setpriv", as_nobody(c.program, c.arguments), dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, c.said);
  }
  EXPECT_EQ(ScratchDirectory::entries_of(dir), before);
}

TEST(ReplacedTarget, OneTheUserMayNotWriteIsRefusedBeforeAnyWork) {
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "running as another user needs root and setpriv";
  }
  ScratchDirectory scratch;
  fs::permissions(scratch.path(), fs::perms(0755));
  const fs::path dir = scratch / "nobody's";
  fs::create_directory(dir);
  ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
  write_bytes(dir / "song.mod", build::build_module(tiny_song()));
  ASSERT_EQ(run_qvlconv({"song.mod"}, dir).status, 0);
  fs::rename(dir / "song.qvl", dir / "in.qvl");

  // Root's files, one that only root may write and one that anyone may.
  for (const char* name : {"song.qvl", "out.mod"}) {
    write_bytes(dir / name, kOld);
    fs::permissions(dir / name, fs::perms(0644));
  }
  RunResult run = run_program("setpriv", as_nobody(QVLCONV_PATH, {"song.mod"}), dir);
  EXPECT_EQ(run.status, 1);
  const std::string denied = reason_line(Reason::permission_denied);
  EXPECT_EQ(run.output, std::string(kBanner) + "Can't open song.qvl!\n" + denied);
  run = run_program("setpriv", as_nobody(QVL2MOD_PATH, {"in.qvl", "out.mod"}), dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "Can't open out.mod!\n" + denied);
  EXPECT_EQ(read_bytes(dir / "song.qvl"), kOld);
  EXPECT_EQ(read_bytes(dir / "out.mod"), kOld);

  // One anyone may write is replaced; the user can't give it back to root,
  // and it keeps its permissions.
  fs::permissions(dir / "song.qvl", fs::perms(0666));
  run = run_program("setpriv", as_nobody(QVLCONV_PATH, {"song.mod"}), dir);
  EXPECT_EQ(run.status, 0) << run.output;
  struct stat replaced {};
  ASSERT_EQ(::stat((dir / "song.qvl").c_str(), &replaced), 0);
  EXPECT_EQ(replaced.st_mode & 07777, 0666U);
  EXPECT_EQ(replaced.st_uid, 65534U);
  EXPECT_EQ(ScratchDirectory::entries_of(dir),
            (std::vector<std::string>{"in.qvl", "out.mod", "song.mod", "song.qvl"}));
}

}  // namespace
}  // namespace qvl::testing

#endif  // _WIN32
