// The browser page's entry point. Each call runs one of the three commands,
// unchanged, on one file in the module's in-memory file system: the file's
// bytes are stored under the name the user's file had, the command runs with
// that name as its argument and its report going to a memory stream, and
// the call hands back the exit status, the report's bytes, the target's
// name and, when the command wrote it, the target's bytes; the sample file
// of a song of two files is stored beside it. The current directory (set up
// by entry_pre.js) is empty before and after every call, so that no run
// sees anything of an earlier one. It also lists the packers of the mark
// table with what the command does with each, and the names a song's
// sample file may have, for the page to say and find.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/exit_status.h"
#include "commands/output_name.h"
#include "commands/qvl2mod.h"
#include "commands/qvlconv.h"
#include "commands/qvlinfo.h"
#include "commands/sample_file.h"
#include "convert/qvl_to_mod.h"
#include "io/file.h"
#include "io/input_stream.h"
#include "io/output_stream.h"
#include "protracker/cell.h"
#include "protracker/header.h"
#include "protracker/layout.h"
#include "protracker/periods.h"
#include "quarvel/layout.h"
#include "packers/song_packer.h"
#include "quarvel/module.h"
#include "recognise/formats.h"

namespace qvl::web {
namespace {

using emscripten::val;

using RunFunction = int (*)(int, const char* const*, std::FILE*);

struct Command {
  const char* name;
  RunFunction run;
  // The most of its input that a command ever reads, and one byte more, so
  // that a longer file is treated as the command treats it: the rest is
  // never read.
  std::size_t input_limit;
  // The file that the command is run with: qvlconv opens "SONG.mod" for the
  // argument "SONG", so a dropped file of that name is stored as SONG.mod.
  std::string (*stored_name)(const std::string& name);
  // The file that a successful run writes; empty for none.
  std::string (*target_name)(const std::string& name);
  std::size_t target_limit;
};

std::string same_name(const std::string& name) { return name; }
std::string no_name(const std::string&) { return {}; }
std::string module_source_name(const std::string& name) { return make_output_name(name).input; }
std::string module_target_name(const std::string& name) { return make_output_name(name).output; }

const Command kCommands[] = {
    {"qvlconv", run_qvlconv, kLargestModuleSize + 1, module_source_name, module_target_name,
     kLargestQuarvelSize},
    {"qvlinfo", run_qvlinfo, kLargestQuarvelSize + 1, same_name, no_name, 0},
    {"qvl2mod", run_qvl2mod, kLargestQuarvelSize + 1, same_name, default_module_name,
     kLargestModuleSize},
};

const Command* find_command(const std::string& name) {
  for (const Command& command : kCommands) {
    if (name == command.name) {
      return &command;
    }
  }
  return nullptr;
}

// A console that collects what a command prints.
class MemoryConsole {
 public:
  MemoryConsole() : file_(open_memstream(&data_, &size_)) {}
  ~MemoryConsole() {
    close();
    std::free(data_);
  }
  MemoryConsole(const MemoryConsole&) = delete;
  MemoryConsole& operator=(const MemoryConsole&) = delete;

  [[nodiscard]] std::FILE* file() const { return file_; }

  // Everything printed; the console is closed.
  std::vector<std::uint8_t> take() {
    close();
    return data_ == nullptr ? std::vector<std::uint8_t>()
                            : std::vector<std::uint8_t>(data_, data_ + size_);
  }

 private:
  void close() {
    if (file_ != nullptr) {
      std::fclose(file_);
      file_ = nullptr;
    }
  }

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// A file of the in-memory file system that is removed again when the call
// ends, whatever became of it.
class CallFile {
 public:
  explicit CallFile(std::string name) : name_(std::move(name)) {}
  ~CallFile() {
    if (!name_.empty()) {
      remove_file(name_);
    }
  }
  CallFile(const CallFile&) = delete;
  CallFile& operator=(const CallFile&) = delete;

  [[nodiscard]] const std::string& name() const { return name_; }

 private:
  std::string name_;
};

bool store(const std::string& name, std::span<const std::uint8_t> bytes) {
  const CreatedFile file = create_new_file(name);
  if (!file.fd.valid()) {
    return false;
  }
  OutputStream output(file.fd.get());
  output.write(bytes);
  return output.flush();
}

std::optional<std::vector<std::uint8_t>> load(const std::string& name, std::size_t limit) {
  const OpenedFile file = open_for_reading(name);
  if (!file.fd.valid()) {
    return std::nullopt;
  }
  InputStream input(file.fd.get());
  std::vector<std::uint8_t> bytes = read_up_to(input, limit);
  if (input.error() != 0) {
    return std::nullopt;
  }
  return bytes;
}

val bytes_to_js(std::span<const std::uint8_t> bytes) {
  // A view into the module's memory, copied out before anything can move it.
  return val(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<val>("slice");
}

// The largest input that a command reads: the page reads no more of a file.
std::size_t input_limit(const std::string& command_name) {
  const Command* command = find_command(command_name);
  return command == nullptr ? 0 : command->input_limit;
}

// What a command did with one file.
struct CommandRun {
  int status = 0;
  std::vector<std::uint8_t> report;
  std::string target_name;                          // empty for none
  std::optional<std::vector<std::uint8_t>> target;  // when the command wrote it
};

// A file stored beside the source for the run: the sample file of a song
// of two files.
struct BesideFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// Runs command on bytes stored as name, with the files beside it; nothing
// when the file system cannot hold those names.
std::optional<CommandRun> run_on_file(const Command& command, const std::string& name,
                                      std::span<const std::uint8_t> bytes,
                                      const std::vector<BesideFile>& beside = {}) {
  const CallFile source(command.stored_name(name));
  if (!store(source.name(), bytes.first(std::min(bytes.size(), command.input_limit)))) {
    return std::nullopt;
  }
  std::vector<std::unique_ptr<CallFile>> beside_files;
  for (const BesideFile& file : beside) {
    if (file.name == source.name()) {
      continue;
    }
    beside_files.push_back(std::make_unique<CallFile>(file.name));
    if (!store(file.name, std::span(file.bytes).first(
                              std::min(file.bytes.size(), command.input_limit)))) {
      return std::nullopt;
    }
  }
  const CallFile target(command.target_name(name));

  MemoryConsole console;
  const char* const argv[] = {command.name, name.c_str(), nullptr};
  CommandRun run;
  run.status = command.run(2, argv, console.file());
  run.report = console.take();
  run.target_name = target.name();
  if (run.status == kStatusSuccess && !target.name().empty()) {
    run.target = load(target.name(), command.target_limit);
  }
  return run;
}

// Runs command_name on bytes stored as name, with the files of beside
// ([{name, bytes}]) stored beside it. Null for an unknown command or a name
// that the file system cannot hold; else {status, report, targetName,
// target}, target null unless the command wrote it.
val run_command(const std::string& command_name, const std::string& name, const val& js_bytes,
                const val& js_beside) {
  const Command* command = find_command(command_name);
  if (command == nullptr) {
    return val::null();
  }
  const std::vector<std::uint8_t> bytes =
      emscripten::convertJSArrayToNumberVector<std::uint8_t>(js_bytes);
  std::vector<BesideFile> beside;
  for (unsigned i = 0; i < js_beside["length"].as<unsigned>(); ++i) {
    const val file = js_beside[i];
    beside.push_back({file["name"].as<std::string>(),
                      emscripten::convertJSArrayToNumberVector<std::uint8_t>(file["bytes"])});
  }
  const std::optional<CommandRun> run = run_on_file(*command, name, bytes, beside);
  if (!run) {
    return val::null();
  }
  val result = val::object();
  result.set("status", run->status);
  result.set("report", bytes_to_js(run->report));
  result.set("targetName", run->target_name);
  result.set("target", run->target ? bytes_to_js(*run->target) : val::null());
  return result;
}

// A small song of notes and looping samples, converted, listed and rebuilt
// once while the page loads: the browser compiles the module's code as it
// first runs, which would make the user's first conversion take several
// times as long as the next ones.
void warm_up() {
  constexpr std::size_t kPatterns = 64;
  constexpr std::uint32_t kSampleLength = 8192;
  SourceHeader header;
  header.song_length = kPatterns;
  header.signature = {'M', '.', 'K', '.'};
  for (std::size_t i = 0; i < kPatterns; ++i) {
    header.orders[i] = static_cast<std::uint8_t>(i);
  }
  for (SampleHeader& sample : header.samples) {
    sample.length = kSampleLength;
    sample.volume = 64;
    sample.loop_length = kSampleLength;
  }
  std::vector<std::uint8_t> song(kSourceHeaderSize + kPatterns * kPatternSize +
                                 kSampleCount * kSampleLength);
  encode_source_header(header,
                       std::span<std::uint8_t, kSourceHeaderSize>(song.data(), kSourceHeaderSize));
  for (std::size_t cell = 0; cell < kPatterns * kCellsPerPattern; ++cell) {
    const CellBytes bytes = encode_cell(note_period(1 + cell % kNoteCount),
                                        static_cast<std::uint8_t>(1 + cell % kSampleCount), 0, 0);
    std::copy(bytes.begin(), bytes.end(), song.begin() + kSourceHeaderSize + cell * kCellSize);
  }
  const auto converted = run_on_file(*find_command("qvlconv"), "warm-up.mod", song);
  if (converted && converted->target) {
    for (const char* command : {"qvlinfo", "qvl2mod"}) {
      run_on_file(*find_command(command), converted->target_name, *converted->target);
    }
  }
}

// Each sample's bytes as a ProTracker module holds them (signed, first byte
// first), taken from a Quarvel module's bytes: 31 Uint8Arrays, or none when
// the bytes are too few for a header.
val sample_bytes(const val& js_bytes) {
  std::vector<std::uint8_t> bytes =
      emscripten::convertJSArrayToNumberVector<std::uint8_t>(js_bytes);
  if (bytes.size() > kLargestQuarvelSize) {
    bytes.resize(kLargestQuarvelSize);
  }
  val samples = val::array();
  QuarvelModule module;
  if (!read_quarvel_module(bytes, module)) {
    return samples;
  }
  std::vector<std::uint8_t> sample;
  for (const QuarvelSample& record : module.samples) {
    // Bytes behind the end of a short file are silence, as in a rebuilt module.
    sample.assign(record.stored_length, 0);
    rebuild_sample_bytes(bytes, record, sample.data());
    samples.call<void>("push", bytes_to_js(sample));
  }
  return samples;
}

// Every packer whose mark qvlconv knows, once each and in the table's
// order, with what the command does with its files where it has the
// unpacking helper: [{name: 'PowerPacker', unpacked: true}, ...]. The page
// says what it says of packers from this, the table the command obeys.
val packers() {
  val list = val::array();
  std::vector<std::string_view> listed;
  for (const FormatMark& mark : format_marks()) {
    if ((mark.kind != MarkKind::packer && mark.kind != MarkKind::refused_packer) ||
        std::find(listed.begin(), listed.end(), mark.name) != listed.end()) {
      continue;
    }
    listed.emplace_back(mark.name);
    val packer = val::object();
    packer.set("name", std::string(mark.name));
    packer.set("unpacked", mark.kind == MarkKind::packer);
    list.call<void>("push", packer);
  }
  return list;
}

// The names that qvlconv looks for beside a song called name for its
// sample file, for every layout whose songs may keep one, each once:
// ['SMP.intro'] for 'P61.intro'. The page matches them in any letter case
// of ASCII's, as the command does.
val sample_file_names(const std::string& name) {
  std::vector<std::string> names;
  for (const SongPacker* packer : song_packers()) {
    std::string sample_file;
    for (unsigned which = 0; sample_file_name(name, *packer, which, sample_file); ++which) {
      if (std::find(names.begin(), names.end(), sample_file) == names.end()) {
        names.push_back(sample_file);
      }
    }
  }
  val list = val::array();
  for (const std::string& sample_file : names) {
    list.call<void>("push", sample_file);
  }
  return list;
}

}  // namespace
}  // namespace qvl::web

EMSCRIPTEN_BINDINGS(qvlweb) {
  emscripten::function("runCommand", &qvl::web::run_command);
  emscripten::function("inputLimit", &qvl::web::input_limit);
  emscripten::function("sampleBytes", &qvl::web::sample_bytes);
  emscripten::function("warmUp", &qvl::web::warm_up);
  emscripten::function("packers", &qvl::web::packers);
  emscripten::function("sampleFileNames", &qvl::web::sample_file_names);
}
