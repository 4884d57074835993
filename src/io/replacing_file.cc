#include "io/replacing_file.h"

#include <cstdio>

#include "io/interrupt_cleanup.h"

namespace qvl {

ReplacingFile::~ReplacingFile() { discard(); }

bool ReplacingFile::create(const std::string& final_name) {
  if (final_name.empty() || is_directory(final_name)) {
    return false;
  }
  final_name_ = final_name;
  // In the target's own directory, so that the final rename never crosses
  // file systems. A short name of its own rather than final_name plus a
  // suffix, which could pass the longest name the file system allows.
  const std::string directory = directory_of(final_name);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".qvlconv-%ld-%u.tmp", process_number(), attempt);
    const std::string path = directory + name;
    const GuardedSignalsBlocked blocked;
    CreatedFile created = create_new_file(path);
    if (created.fd.valid()) {
      fd_ = std::move(created.fd);
      temporary_name_ = path;
      guard_file_on_interrupt(path.c_str());
      return true;
    }
    if (!created.name_taken) {
      return false;
    }
  }
  return false;
}

bool ReplacingFile::commit() {
  if (temporary_name_.empty()) {
    return false;
  }
  if (!fd_.close()) {
    discard();
    return false;
  }
  const GuardedSignalsBlocked blocked;
  const bool renamed = rename_replacing(temporary_name_, final_name_);
  if (!renamed) {
    remove_file(temporary_name_);
  }
  guard_file_on_interrupt(nullptr);
  temporary_name_.clear();
  return renamed;
}

void ReplacingFile::discard() {
  fd_.reset();
  if (temporary_name_.empty()) {
    return;
  }
  const GuardedSignalsBlocked blocked;
  remove_file(temporary_name_);
  guard_file_on_interrupt(nullptr);
  temporary_name_.clear();
}

}  // namespace qvl
