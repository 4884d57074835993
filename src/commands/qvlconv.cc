#include "commands/qvlconv.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "commands/exit_status.h"
#include "commands/open_source.h"
#include "commands/output_name.h"
#include "commands/packed_source.h"
#include "commands/sample_file.h"
#include "convert/mod_to_qvl.h"
#include "io/file.h"
#include "io/input_stream.h"
#include "io/output_stream.h"
#include "io/replacing_file.h"
#include "io/report.h"
#include "packers/song_packer.h"
#include "protracker/layout.h"
#include "recognise/formats.h"
#include "unpack/unpack_status.h"

namespace qvl {
namespace {

// Why the source was refused: what it is, as far as that is known.
void say_refused(Report& report, const std::string& input_name, const Recognition& source) {
  const std::string shown = shown_name(input_name);
  switch (source.kind) {
    case SourceKind::other_channels:
      report.say("%s has %d channels; only modules of 1 to 4 channels can be converted!\n",
                 shown.c_str(), static_cast<int>(source.channels));
      return;
    case SourceKind::quarvel:
    case SourceKind::other_format:
    case SourceKind::contained:  // one layer too deep in packed ones
      report.say("%s is %s, not a ProTracker module!\n", shown.c_str(), source.name);
      return;
    case SourceKind::packed:  // one layer too deep, or a stream the helper does not know
    case SourceKind::unpack_first:
      report.say("%s is packed with %s; unpack it first!\n", shown.c_str(), source.name);
      return;
    case SourceKind::archived:
      report.say("%s is %s; unpack it first!\n", shown.c_str(), source.name);
      return;
    case SourceKind::packed_song:
      report.say("%s is a damaged %s module!\n", shown.c_str(), source.name);
      return;
    case SourceKind::not_a_module:
      // The samples of a song of two files, given alone.
      if (say_sample_file(input_name, report)) {
        return;
      }
      break;
    case SourceKind::protracker:
    case SourceKind::soundtracker:
      break;
  }
  report.say("%s is not a ProTracker module!\n", shown.c_str());
}

// A packed source is unpacked, and the module in a ProTracker 3.6 file
// taken out of it, and what comes out is taken as a file of those bytes,
// which may itself be packed (a PowerPacker module in a gzip download):
// unpacked once more, and no further. A song in a module packer's layout
// is rebuilt into a plain module, once.
constexpr int kUnpackRounds = 2;

// Pack-Ice 1.1x keeps the first bytes of what it packed as they were and
// marks the end of the file, so a module packer's song packed with it
// still shows its packer's tag in front: a file that a layout claims but
// that ends with such a mark is unpacked instead, when it unpacks whole.
std::optional<std::vector<std::uint8_t>> unpacked_instead(std::span<const std::uint8_t> held,
                                                          Report& report) {
  const FormatMark* mark = find_trailing_mark(held);
  if (mark == nullptr || mark->kind != MarkKind::packer) {
    return std::nullopt;
  }
  return unpack_if_packed(held, report);
}

// The module chunk's bytes, as far as held has them.
std::vector<std::uint8_t> contained_bytes(const std::vector<std::uint8_t>& held,
                                          const ByteRange& range) {
  const std::size_t start = std::min<std::uint64_t>(range.offset, held.size());
  const std::size_t end = std::min<std::uint64_t>(range.offset + range.size, held.size());
  return {held.begin() + static_cast<std::ptrdiff_t>(start),
          held.begin() + static_cast<std::ptrdiff_t>(end)};
}

// The whole of a source that recognition found packed, up to limit bytes:
// a file from its start, as recognition consumed nothing of it, in memory
// of its size; from a pipe, the bytes read before and what follows them.
std::vector<std::uint8_t> read_whole_source(InputStream& file_input,
                                            std::vector<std::uint8_t> streamed,
                                            std::optional<std::uint64_t> regular_size,
                                            std::size_t limit) {
  if (regular_size) {
    return read_up_to(file_input, limit,
                      static_cast<std::size_t>(std::min<std::uint64_t>(*regular_size, limit) + 1));
  }
  if (streamed.size() > kLargestModuleSize && limit > streamed.size()) {
    const std::vector<std::uint8_t> rest = read_up_to(file_input, limit - streamed.size());
    streamed.insert(streamed.end(), rest.begin(), rest.end());
  }
  return streamed;
}

// After a failed open of the argument with ".mod", which does not exist:
// where the argument as typed is a file, that is what the user meant, and
// the rule hid it. No spelling of a name without a dot opens it as it is
// ("./JUHO" is "./JUHO.mod" too), so the way out is a name with ".mod";
// on DOS, where "JUHO." names the file JUHO, a final dot.
void say_name_without_dot(Report& report, const std::string& argument,
                          const std::string& input_name) {
  if (argument == input_name || inspect_node(input_name).name_taken) {
    return;
  }
  const NodeKind kind = inspect_node(argument).kind;
  if (kind == NodeKind::regular || kind == NodeKind::fifo ||
      kind == NodeKind::character_device) {
#if defined(QVL_DOS)
    // DOS has no links, and takes a final dot for no extension at all.
    report.say("%s exists; a name without a dot gets \".mod\": end it with a dot (%s.) to "
               "convert it.\n",
               shown_name(argument).c_str(), shown_name(argument).c_str());
#else
    report.say("%s exists; a name without a dot gets \".mod\": rename it, or link it, as %s.\n",
               shown_name(argument).c_str(), shown_name(input_name).c_str());
#endif
  }
}

// The bytes of the module that a packed song holds into module; damaged
// when the song is damaged or cut (or longer than any packed song, which a
// file that grew since it was measured can be). A song of a layout whose
// songs may keep their samples in a sample file is rebuilt with that file
// where it does not rebuild alone.
SampleFileRun rebuild_song(const SongPacker& packer, const std::string& name,
                           std::vector<std::uint8_t>& song, std::vector<std::uint8_t>& module,
                           std::string& sample_file, Report& report) {
  if (song.size() > kLargestPackedSongSize) {
    return SampleFileRun::damaged;
  }
  if (packer.rebuild(song, module)) {
    return SampleFileRun::rebuilt;
  }
  return packer.sample_prefix == nullptr
             ? SampleFileRun::damaged
             : rebuild_with_sample_file(packer, name, song, module, sample_file, report);
}

}  // namespace

int run_qvlconv(int argc, const char* const* argv, std::FILE* console) {
  Report report(console);
  report.say("ProTracker 1.1B module to Quarvel module 1.0 compiler\n");
  report.say("Version 1.1 (c) 2026 the qvlconv developers\n");
  if (argc != 2) {
    report.say("Usage: qvlconv infile[.mod]\n");
    return kStatusRefused;
  }

  const RunNames names = make_output_name(argv[1]);
  const std::string& input_name = names.input;
  const std::string& output_name = names.output;

  const OpenedFile source = open_source(input_name, output_name, report);
  if (!source.fd.valid()) {
    if (source.error != 0) {
      say_name_without_dot(report, argv[1], input_name);
    }
    return kStatusRefused;
  }
  // The target replaces a regular file of its name, never anything else.
  ReplacingFile target;
  if (target.create(output_name, TargetRules{}) != Placed::done) {
    report.say("Can't open %s!\n", shown_name(output_name).c_str());
    report.say_reason(target.error());
    return kStatusRefused;
  }

  // What a source is, and how many patterns a module holds, depend on its
  // size, which only a regular file tells before it is read. Any other
  // source (a pipe, a device) is read into memory first, as far as the
  // largest module reaches and one byte on, so that it is recognised and
  // converted as a file of the same bytes.
  InputStream file_input(source.fd.get());
  // Only the file is read from the system; memory never fails.
  const auto refuse_unread = [&] {
    report.say("Can't read %s!\n", shown_name(input_name).c_str());
    report.say_reason(file_input.error());
    return kStatusRefused;
  };
  const auto fail_unwritten = [&](int error) {
    report.say("Can't write %s!\n", shown_name(output_name).c_str());
    report.say_reason(error);
    return kStatusWriteFailed;
  };
  std::vector<std::uint8_t> streamed;
  std::uint64_t source_size = source.regular_size.value_or(0);
  if (!source.regular_size) {
    streamed = read_up_to(file_input, kLargestModuleSize + 1);
    if (file_input.error() != 0) {
      return refuse_unread();
    }
    source_size = streamed.size();
  }
  InputStream streamed_input{std::span<const std::uint8_t>(streamed)};
  InputStream& input = source.regular_size ? file_input : streamed_input;
  OutputStream output(target.fd());
  Conversion conversion = convert_module(input, output, source_size, report);

  // Nothing has been written when a source is refused, so what a packed
  // one unpacks to, or a packed song is rebuilt into, is converted into the
  // same output. held is the source as far as it is in memory: packed, then
  // unpacked or rebuilt.
  std::vector<std::uint8_t> held;
  bool whole_source_held = false;
  // streamed_input is not read again.
  const auto read_held = [&](std::size_t limit) {
    held = read_whole_source(file_input, std::move(streamed), source.regular_size, limit);
    whole_source_held = true;
    return file_input.error() == 0;
  };
  // A packer that marks the end of what it packed: recognition saw only the
  // front of a longer source; the whole of it is looked at once more.
  if (conversion.outcome == Outcome::refused &&
      conversion.source.kind == SourceKind::not_a_module && source_size > kRecognitionFront &&
      source_size <= kLargestPackedSize) {
    if (!read_held(kLargestPackedSize + 1)) {
      return refuse_unread();
    }
    conversion.source = recognise_source(held, held.size());
  }
  int unpack_rounds = 0;
  bool rebuilt = false;
  std::optional<InputStream> held_input;
  while (conversion.outcome == Outcome::refused) {
    const SourceKind kind = conversion.source.kind;
    const bool unpacks = kind == SourceKind::packed || kind == SourceKind::contained;
    if (!(unpacks && unpack_rounds < kUnpackRounds) &&
        !(kind == SourceKind::packed_song && !rebuilt)) {
      break;
    }
    if (kind == SourceKind::packed && !unpacks_packed_sources()) {
      refuse_packed_source(input_name, conversion.source.name, report);
      return kStatusRefused;
    }
    if (!whole_source_held &&
        !read_held((kind == SourceKind::packed_song ? kLargestPackedSongSize
                                                    : kLargestPackedSize) + 1)) {
      return refuse_unread();
    }
    std::vector<std::uint8_t> inner;
    if (kind == SourceKind::contained) {
      ++unpack_rounds;
      inner = contained_bytes(held, conversion.source.contained);
      report.say("The source is %s; the module in it has %zu bytes\n", conversion.source.name,
                 inner.size());
    } else if (kind == SourceKind::packed) {
      ++unpack_rounds;
      UnpackedSource unpacked = unpack_source(held, input_name, conversion.source.name, report);
      if (unpacked.outcome == SourceUnpacking::refused) {
        return kStatusRefused;
      }
      if (unpacked.outcome == SourceUnpacking::not_packed) {
        break;  // a packer the library does not know: refused by its name below
      }
      inner = std::move(unpacked.bytes);
    } else if (std::optional<std::vector<std::uint8_t>> unpacked =
                   unpack_rounds < kUnpackRounds ? unpacked_instead(held, report) : std::nullopt;
               unpacked.has_value()) {
      ++unpack_rounds;
      inner = std::move(*unpacked);
    } else {
      rebuilt = true;
      std::string sample_file;
      const SampleFileRun run = rebuild_song(*conversion.source.song_packer, input_name, held,
                                             inner, sample_file, report);
      if (run == SampleFileRun::refused) {
        return kStatusRefused;
      }
      if (run == SampleFileRun::damaged) {
        break;  // refused below as a damaged song of its format
      }
      report.say("The source is in the layout of %s; rebuilt as a ProTracker module\n",
                 conversion.source.name);
      if (!sample_file.empty()) {
        report.say("The samples come from %s\n", shown_name(sample_file).c_str());
      }
    }
    held_input.reset();
    held = std::move(inner);
    held_input.emplace(std::span<const std::uint8_t>(held));
    conversion = convert_module(*held_input, output, held.size(), report);
  }
  switch (conversion.outcome) {
    case Outcome::converted:
      break;
    case Outcome::refused:
      // A file of no bytes is the commonest thing that is no module: a
      // download that failed, a file made and never written.
      if (source_size == 0 && unpack_rounds == 0 && !rebuilt) {
        report.say("%s is empty, not a ProTracker module!\n", shown_name(input_name).c_str());
      } else {
        say_refused(report, input_name, conversion.source);
      }
      return kStatusRefused;
    case Outcome::read_failed:
      return refuse_unread();
    case Outcome::write_failed:
      return fail_unwritten(output.error());
  }
  if (!output.flush()) {
    return fail_unwritten(output.error());
  }
  if (target.commit() != Placed::done) {
    return fail_unwritten(target.error());
  }
  report.say("Done.\n");
  return kStatusSuccess;
}

}  // namespace qvl
