#include "io/replacing_file.h"

#include <cstdio>

#include "io/interrupt_cleanup.h"

namespace qvl {

ReplacingFile::~ReplacingFile() { discard(); }

bool ReplacingFile::create(const std::string& final_name) {
  final_name_ = final_name;
  // A short name of its own rather than final_name plus a suffix, which
  // could pass the longest name the file system allows.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".qvlconv-%ld-%u.tmp", process_number(), attempt);
    const GuardedSignalsBlocked blocked;
    CreatedFile created = create_new_file(name);
    if (created.fd.valid()) {
      fd_ = std::move(created.fd);
      temporary_name_ = name;
      guard_file_on_interrupt(name);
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
