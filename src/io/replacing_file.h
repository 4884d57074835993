// An output file that appears whole or not at all: it is written under a
// temporary name in the same directory and renamed to its real name only
// by commit(). Until then an existing file of that name is untouched, and
// the temporary file is removed by the destructor or by an interrupting
// signal (see interrupt_cleanup.h).
#pragma once

#include <string>

#include "io/file.h"

namespace qvl {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file beside final_name, in its directory, with the
  // permissions a new file gets. False when final_name could never be
  // replaced (it is empty or a directory) or nothing can be created in its
  // directory: a command says "Can't open" before doing any work.
  bool create(const std::string& final_name);

  [[nodiscard]] int fd() const { return fd_.get(); }

  // Closes the temporary file and renames it to the final name. On failure
  // the temporary file is removed and the final name left as it was.
  bool commit();

 private:
  void discard();

  FileDescriptor fd_;
  std::string final_name_;
  std::string temporary_name_;
};

}  // namespace qvl
