#include "io/replacing_file.h"

#include <cinttypes>
#include <cstdio>

#include "io/interrupt_cleanup.h"

namespace qvl {
namespace {

// Tries enough names that a directory full of leftovers never stops a run;
// a name nobody can guess is taken only by chance.
constexpr int kTemporaryNameAttempts = 100;

}  // namespace

ReplacingFile::~ReplacingFile() { discard(); }

template <typename Place>
bool ReplacingFile::take_temporary_name(Place place) {
  // In the final name's own directory, so that the final rename never
  // crosses file systems. A short name of its own rather than the final name
  // plus a suffix, which could pass the longest name the file system allows.
  const std::string directory = directory_of(final_name_);
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    char name[40];
#if defined(QVL_DOS)
    // A name of eight characters and an extension, as DOS takes it.
    std::snprintf(name, sizeof name, "QVL%05X.TMP",
                  static_cast<unsigned>(unpredictable_number() & 0xfffff));
#else
    std::snprintf(name, sizeof name, ".qvlconv-%016" PRIx64 ".tmp", unpredictable_number());
#endif
    const std::string path = directory + name;
    const GuardedSignalsBlocked blocked;
    const Placement placement = place(path);
    error_ = placement.error;
    if (placement.placed == Placed::done) {
      temporary_name_ = path;
      guard_file_on_interrupt(path.c_str());
      return true;
    }
    if (placement.placed == Placed::failed) {
      return false;
    }
  }
  return false;
}

Placed ReplacingFile::failed(int error) {
  error_ = error;
  return Placed::failed;
}

Placed ReplacingFile::create(const std::string& final_name, TargetRules rules) {
  if (final_name.empty()) {
    return Placed::failed;
  }
  const NodeStatus node = inspect_node(final_name);
  if (rules.keep_existing && node.name_taken) {
    return Placed::name_taken;
  }
  switch (node.kind) {
    case NodeKind::none:
      break;
    case NodeKind::regular:
      if (!node.writable) {
        return failed(node.error);
      }
      break;
    case NodeKind::fifo:
    case NodeKind::character_device:
      if (!rules.write_into_devices) {
        return failed(0);
      }
      {
        CreatedFile opened = open_for_writing_into(final_name);
        fd_ = std::move(opened.fd);
        direct_ = true;
        return fd_.valid() ? Placed::done : failed(opened.error);
      }
    case NodeKind::directory:
    case NodeKind::other:
    case NodeKind::unusable:
      return failed(node.error);
  }
  rules_ = rules;
  final_name_ = node.file;
  fd_ = create_unnamed_file(directory_of(final_name_));
  if (!fd_.valid() && !take_temporary_name([this](const std::string& path) {
        CreatedFile created = create_new_file(path);
        fd_ = std::move(created.fd);
        return Placement{fd_.valid()          ? Placed::done
                         : created.name_taken ? Placed::name_taken
                                              : Placed::failed,
                         created.error};
      })) {
    return Placed::failed;
  }
  if (node.kind == NodeKind::regular) {
    copy_protection(fd_.get(), final_name_, node.protection);
  }
  return Placed::done;
}

bool ReplacingFile::writes_into(std::FILE* stream) const {
  return direct_ && same_open_file(fd_.get(), stream);
}

Placed ReplacingFile::commit() {
  if (!fd_.valid()) {
    return Placed::failed;
  }
  if (direct_) {
    const int error = fd_.close();
    return error == 0 ? Placed::done : failed(error);
  }
  if (temporary_name_.empty()) {
    if (rules_.keep_existing) {
      // Straight to the final name, which fails where something has it.
      const Placement placement = name_unnamed_file(fd_.get(), final_name_);
      error_ = placement.error;
      if (placement.placed == Placed::done) {
        if (const int error = fd_.close(); error != 0) {
          remove_file(final_name_);
          return failed(error);
        }
      }
      fd_.reset();
      return placement.placed;
    }
    // A rename is what replaces a file in one step; it needs a name to
    // rename from.
    const int fd = fd_.get();
    if (!take_temporary_name(
            [fd](const std::string& path) { return name_unnamed_file(fd, path); })) {
      discard();
      return Placed::failed;
    }
  }
  if (const int error = fd_.close(); error != 0) {
    discard();
    return failed(error);
  }
  const GuardedSignalsBlocked blocked;
  Placement placement;
  if (rules_.keep_existing) {
    placement = rename_without_replacing(temporary_name_, final_name_);
  } else if (const int error = rename_replacing(temporary_name_, final_name_); error != 0) {
    placement = {Placed::failed, error};
  }
  error_ = placement.error;
  const Placed placed = placement.placed;
  if (placed != Placed::done) {
    remove_file(temporary_name_);
  }
  guard_file_on_interrupt(nullptr);
  temporary_name_.clear();
  return placed;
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
