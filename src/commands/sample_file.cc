#include "commands/sample_file.h"

#include <string_view>

#include "commands/output_name.h"
#include "io/file.h"
#include "io/input_stream.h"
#include "io/wide_text.h"
#include "recognise/formats.h"

namespace qvl {
namespace {

// A file name taken apart around a prefix: "P61.intro" as the prefix
// "P61" in front of the name "intro", "intro.p61" as "p61" behind it. The
// parts are views of the name. (A DOS program's code has little room:
// names are made by appending to one string.)
struct PrefixedName {
  std::string_view directory;  // up to the base name
  std::string_view name;       // the song's name, without the prefix and its '.'
  bool in_front = true;
  bool lower_case = false;  // the prefix is written in small letters
};

bool split_at_prefix(std::string_view path, std::string_view prefix, PrefixedName& split) {
  const std::size_t start = base_name_start(std::string(path));
  const std::string_view base = path.substr(start);
  if (base.size() <= prefix.size() + 1) {
    return false;
  }
  split.directory = path.substr(0, start);
  split.in_front = base[prefix.size()] == '.' && same_letters(base.substr(0, prefix.size()), prefix);
  const std::size_t at = split.in_front ? 0 : base.size() - prefix.size();
  if (!split.in_front && !(base[at - 1] == '.' && same_letters(base.substr(at), prefix))) {
    return false;
  }
  split.name = split.in_front ? base.substr(prefix.size() + 1) : base.substr(0, at - 1);
  split.lower_case =
      base.substr(at, prefix.size()).find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") ==
      std::string_view::npos;
  return true;
}

// into gets the split name with prefix in place of its own, in the letter
// case of its own, and with name in place of its name.
void join(const PrefixedName& split, std::string_view prefix, std::string_view name,
          std::string& into) {
  into.assign(split.directory);
  const std::size_t prefix_at = split.in_front ? into.size() : into.size() + name.size() + 1;
  if (!split.in_front) {
    into.append(name).push_back('.');
  }
  into.append(prefix);
  for (std::size_t i = prefix_at; i < into.size() && split.lower_case; ++i) {
    into[i] = ascii_lower(into[i]);
  }
  if (split.in_front) {
    into.append(".").append(name);
  }
}

}  // namespace

bool sample_file_name(const std::string& song_name, const SongPacker& packer, unsigned which,
                      std::string& name) {
  if (packer.sample_prefix == nullptr) {
    return false;
  }
  PrefixedName split;
  for (const char* prefix : packer.prefixes) {
    if (prefix == nullptr || !split_at_prefix(song_name, prefix, split)) {
      continue;
    }
    const std::size_t dash = split.name.rfind('-');
    if (which == 0) {
      join(split, packer.sample_prefix, split.name, name);
      return true;
    }
    if (which > 1 || !split.in_front || dash == std::string_view::npos || dash == 0) {
      return false;
    }
    join(split, packer.sample_prefix,
         std::string(split.name.substr(0, dash)) + (split.lower_case ? ".set" : ".SET"), name);
    return true;
  }
  if (which != 0) {
    return false;
  }
  const std::size_t start = base_name_start(song_name);
  name.assign(song_name, 0, start).append(packer.sample_prefix).append(".").append(song_name, start);
  return true;
}

SampleFileRun rebuild_with_sample_file(const SongPacker& packer, const std::string& song_name,
                                       std::vector<std::uint8_t>& song_file,
                                       std::vector<std::uint8_t>& module,
                                       std::string& sample_file_name_found, Report& report) {
  std::string first;
  std::string name;
  std::optional<std::string> found;
  for (unsigned which = 0; !found && sample_file_name(song_name, packer, which, name); ++which) {
    if (which == 0) {
      first = name;
    }
    found = name_in_any_case(name);
  }
  if (!found) {
    if (first.empty() || !packer.sample_file->holds_no_samples(song_file)) {
      return SampleFileRun::damaged;
    }
    report.say("%s keeps its samples in another file (%s), which is not there!\n",
               shown_name(song_name).c_str(), shown_name(first).c_str());
    return SampleFileRun::refused;
  }
  const std::string shown = shown_name(*found);
  const OpenedFile file = open_for_reading(*found);
  if (!file.fd.valid()) {
    report.say("Can't open %s!\n", shown.c_str());
    report.say_reason(file.error);
    return SampleFileRun::refused;
  }
  // The samples of a song are never longer than the largest song: no more
  // of the file is read. Room is made for a regular file's bytes and one
  // more, which tells its end.
  const std::size_t song_size = song_file.size();
  InputStream input(file.fd.get());
  append_up_to(input, kLargestPackedSongSize,
               file.regular_size ? static_cast<std::size_t>(*file.regular_size) + 1 : SIZE_MAX,
               song_file);
  if (input.error() != 0) {
    report.say("Can't read %s!\n", shown.c_str());
    report.say_reason(input.error());
    return SampleFileRun::refused;
  }
  // A packed sample file would be read as samples: it is to be unpacked
  // first. Samples rarely begin with a packer's mark, even one of a few
  // bytes.
  const std::span<const std::uint8_t> samples = std::span(song_file).subspan(song_size);
  for (const MarkStrength strength : {MarkStrength::decides, MarkStrength::names_only}) {
    const FormatMark* mark = find_format_mark(samples, strength);
    if (mark != nullptr &&
        (mark->kind == MarkKind::packer || mark->kind == MarkKind::refused_packer)) {
      report.say("%s is packed with %s; unpack it first!\n", shown.c_str(), mark->name);
      return SampleFileRun::refused;
    }
  }
  if (!packer.sample_file->rebuild(song_file, song_size, module)) {
    return SampleFileRun::damaged;
  }
  sample_file_name_found = *found;
  return SampleFileRun::rebuilt;
}

bool say_sample_file(const std::string& name, Report& report) {
  bool named = false;
  std::string song;
  std::optional<std::string> found;
  PrefixedName split;
  for (const SongPacker* packer : song_packers()) {
    if (packer->sample_prefix == nullptr || !split_at_prefix(name, packer->sample_prefix, split)) {
      continue;
    }
    named = true;
    for (const char* prefix : packer->prefixes) {
      if (prefix != nullptr && !found) {
        join(split, prefix, split.name, song);
        found = name_in_any_case(song);
      }
    }
  }
  if (found) {
    report.say("%s holds the samples of %s; convert that file!\n", shown_name(name).c_str(),
               shown_name(*found).c_str());
  } else if (named) {
    report.say("%s holds the samples of a song in another file, which is not there!\n",
               shown_name(name).c_str());
  }
  return named;
}

}  // namespace qvl
