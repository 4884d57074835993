// An output file that appears whole or not at all. It is written as a new
// file in the directory of its final name and given that name only by
// commit(); until then a file of that name is untouched. On Linux the new
// file has no name at all until then (create_unnamed_file), so a run that
// dies, even by SIGKILL, leaves nothing (but in the instant between the
// temporary name that commit() gives it and the rename over an existing
// file); elsewhere it has a temporary name that nobody can guess, removed by
// the destructor or by an interrupting signal (see interrupt_cleanup.h).
//
// What the final name holds decides, before any work, whether the run goes
// on. A symbolic link is followed: the file it leads to is replaced where it
// lies, and the link kept. A regular file is replaced only when this user
// may write it, and the new file gets its owner, group, access control list
// and permission bits as far as this process may set them. A FIFO or a
// character device is written into directly where the rules allow it, and
// refused otherwise; nothing that is not a regular file (a directory, a
// socket, a block device, a dangling link) is ever replaced by one.
#pragma once

#include <cstdio>
#include <string>

#include "io/file.h"

namespace qvl {

struct TargetRules {
  // Anything of the final name, a dangling link included, refuses the run,
  // also when it appears while the file is written.
  bool keep_existing = false;
  // A FIFO or a character device of the final name is written into.
  bool write_into_devices = false;
};

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Makes the file that will get final_name. name_taken when the rules keep
  // what has the name; failed when the name can never be written under the
  // rules (see above), or nothing can be created in its directory: a command
  // says "Can't open" before doing any work.
  Placed create(const std::string& final_name, TargetRules rules);

  [[nodiscard]] int fd() const { return fd_.get(); }

  // True when the file is written into directly and is stream's own file
  // (qvl2mod x.qvl /dev/stdout).
  [[nodiscard]] bool writes_into(std::FILE* stream) const;

  // Closes the file and gives it its final name. name_taken when something
  // took the name meanwhile and the rules keep it; on any failure the file
  // is removed and the final name left as it was.
  Placed commit();

  // Why create() or commit() failed: the error of the system call that
  // failed, or 0 when the rules refused what has the name (a FIFO, a
  // device, a socket) and no call failed.
  [[nodiscard]] int error() const { return error_; }

 private:
  // Gives the file a temporary name beside the final one, through place,
  // which puts it under the name it is given.
  template <typename Place>
  bool take_temporary_name(Place place);
  void discard();
  // Records why the file failed, and says so.
  Placed failed(int error);

  FileDescriptor fd_;
  TargetRules rules_;
  bool direct_ = false;
  std::string final_name_;
  std::string temporary_name_;  // empty while the file has no name
  int error_ = 0;
};

}  // namespace qvl
