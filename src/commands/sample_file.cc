#include "commands/sample_file.h"

#include <string_view>

#include "commands/output_name.h"
#include "io/file.h"
#include "io/input_stream.h"
#include "recognise/formats.h"

namespace qvl {
namespace {

// A file name taken apart around one of a row's prefixes: "P61.intro" as
// the prefix "P61" in front of the name "intro", "intro.p61" as "p61"
// behind it. No name is none.
struct PrefixedName {
  std::string directory;  // up to the base name
  std::string name;       // the song's name, without the prefix and its '.'
  bool in_front = true;
  bool lower_case = false;  // the prefix is written in small letters
};

std::optional<PrefixedName> split_at_prefix(const std::string& path, std::string_view prefix) {
  const std::size_t start = base_name_start(path);
  const std::string_view base = std::string_view(path).substr(start);
  if (base.size() <= prefix.size() + 1) {
    return std::nullopt;
  }
  PrefixedName split;
  split.directory = path.substr(0, start);
  std::string_view written;
  if (base[prefix.size()] == '.' && same_letters(base.substr(0, prefix.size()), prefix)) {
    written = base.substr(0, prefix.size());
    split.name = base.substr(prefix.size() + 1);
  } else if (base[base.size() - prefix.size() - 1] == '.' &&
             same_letters(base.substr(base.size() - prefix.size()), prefix)) {
    written = base.substr(base.size() - prefix.size());
    split.name = base.substr(0, base.size() - prefix.size() - 1);
    split.in_front = false;
  } else {
    return std::nullopt;
  }
  split.lower_case = written.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string_view::npos;
  return split;
}

// prefix with name, as the split name had its own.
std::string joined(const PrefixedName& split, std::string_view prefix, const std::string& name) {
  std::string written(prefix);
  if (split.lower_case) {
    for (char& c : written) {
      c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return split.directory + (split.in_front ? written + '.' + name : name + '.' + written);
}

// The first of names that something has, in any letter case.
std::optional<std::string> first_there(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (std::optional<std::string> found = name_in_any_case(name)) {
      return found;
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> sample_file_names(const std::string& song_name, const SongPacker& packer) {
  if (packer.sample_prefix == nullptr) {
    return {};
  }
  for (const char* prefix : packer.prefixes) {
    if (prefix == nullptr) {
      continue;
    }
    const std::optional<PrefixedName> split = split_at_prefix(song_name, prefix);
    if (!split) {
      continue;
    }
    std::vector<std::string> names = {joined(*split, packer.sample_prefix, split->name)};
    const std::size_t dash = split->name.rfind('-');
    if (split->in_front && dash != std::string::npos && dash != 0) {
      names.push_back(joined(*split, packer.sample_prefix,
                             split->name.substr(0, dash) + (split->lower_case ? ".set" : ".SET")));
    }
    return names;
  }
  const std::size_t start = base_name_start(song_name);
  return {song_name.substr(0, start) + packer.sample_prefix + '.' + song_name.substr(start)};
}

SampleFileRun rebuild_with_sample_file(const SongPacker& packer, const std::string& song_name,
                                       std::vector<std::uint8_t>& song_file,
                                       std::vector<std::uint8_t>& module,
                                       std::string& sample_file_name, Report& report) {
  const std::vector<std::string> names = sample_file_names(song_name, packer);
  const std::optional<std::string> found = first_there(names);
  if (!found) {
    if (names.empty() || !packer.sample_file->holds_no_samples(song_file)) {
      return SampleFileRun::damaged;
    }
    report.say("%s keeps its samples in another file (%s), which is not there!\n",
               shown_name(song_name).c_str(), shown_name(names.front()).c_str());
    return SampleFileRun::refused;
  }
  const OpenedFile file = open_for_reading(*found);
  if (!file.fd.valid()) {
    report.say("Can't open %s!\n", shown_name(*found).c_str());
    report.say_reason(file.error);
    return SampleFileRun::refused;
  }
  // The samples of a song are never longer than the largest song: no more
  // of the file is read.
  const std::size_t song_size = song_file.size();
  InputStream input(file.fd.get());
  append_up_to(input, kLargestPackedSongSize,
               file.regular_size ? static_cast<std::size_t>(*file.regular_size) : SIZE_MAX,
               song_file);
  if (input.error() != 0) {
    report.say("Can't read %s!\n", shown_name(*found).c_str());
    report.say_reason(input.error());
    return SampleFileRun::refused;
  }
  // A packed sample file would be read as samples: it is to be unpacked
  // first.
  const FormatMark* mark = find_format_mark(std::span(song_file).subspan(song_size),
                                            MarkStrength::decides);
  if (mark != nullptr && (mark->kind == MarkKind::packer || mark->kind == MarkKind::refused_packer)) {
    report.say("%s is packed with %s; unpack it first!\n", shown_name(*found).c_str(),
               mark->name);
    return SampleFileRun::refused;
  }
  if (!packer.sample_file->rebuild(song_file, song_size, module)) {
    return SampleFileRun::damaged;
  }
  sample_file_name = *found;
  return SampleFileRun::rebuilt;
}

bool say_sample_file(const std::string& name, Report& report) {
  bool named = false;
  std::vector<std::string> songs;
  for (const SongPacker* packer : song_packers()) {
    if (packer->sample_prefix == nullptr) {
      continue;
    }
    const std::optional<PrefixedName> split = split_at_prefix(name, packer->sample_prefix);
    if (!split) {
      continue;
    }
    named = true;
    for (const char* prefix : packer->prefixes) {
      if (prefix != nullptr) {
        songs.push_back(joined(*split, prefix, split->name));
      }
    }
  }
  if (!named) {
    return false;
  }
  if (const std::optional<std::string> song = first_there(songs)) {
    report.say("%s holds the samples of %s; convert that file!\n", shown_name(name).c_str(),
               shown_name(*song).c_str());
  } else {
    report.say("%s holds the samples of a song in another file, which is not there!\n",
               shown_name(name).c_str());
  }
  return true;
}

}  // namespace qvl
