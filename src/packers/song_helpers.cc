// qvlconv.exe's side of song_helpers.h: the questions put to the helper
// programs, and the end of the run when one can't answer.
#include "packers/song_helpers.h"

#include <cstdio>
#include <optional>
#include <string>

#include "io/cannot_run.h"
#include "io/helper_process.h"
#include "io/system_reason.h"

namespace qvl {
namespace {

// The longest number of a row.
constexpr std::size_t kLongestAnswer = 8;

const char* program_of(PackerMark mark) {
  for (const SongHelper& helper : kSongHelpers) {
    if (helper.mark == mark) {
      return helper.program;
    }
  }
  return "";
}

// The run can't go on without the helper: says why, as DOS shows the
// helper's name, and ends.
[[noreturn]] void end_without(const char* program, const char* format, const std::string& reason) {
  std::string shown = program;
  for (char& c : shown) {
    c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  shown += ".EXE";
  char message[120];
  std::snprintf(message, sizeof message, format, shown.c_str());
  end_run_that_cannot_go_on(message + reason);
}

}  // namespace

HelperRun ask_song_helper(const char* program, const char* request,
                          std::span<const std::uint8_t> input, std::uint64_t file_size,
                          std::size_t output_limit, const std::string* name) {
  const std::optional<std::string> path = find_helper_program(program, "");
  if (!path.has_value()) {
    end_without(program, "The helper %s is missing: it belongs beside QVLCONV.EXE!\n", "");
  }
  char size[12];
  char count[12];
  std::snprintf(size, sizeof size, "%u", static_cast<unsigned>(file_size));
  std::snprintf(count, sizeof count, "%u", static_cast<unsigned>(input.size()));
  const std::string arguments[] = {request, size, count, name != nullptr ? *name : ""};
  HelperRun run = run_helper_program(
      *path, std::span(arguments).first(name != nullptr ? 4 : 3), input, output_limit);
  if (!run.started) {
    if (is_lack_of_memory(run.error)) {
      end_run_that_cannot_go_on("Not enough memory!\n");
    }
    end_without(program, "Can't run the helper %s!\n", system_reason(run.error) + "\n");
  }
  const auto status = static_cast<SongHelperStatus>(run.status);
  if ((status == SongHelperStatus::answered || status == SongHelperStatus::none ||
       (status == SongHelperStatus::refused && name != nullptr)) &&
      !run.output_over_limit) {
    return run;
  }
  // A helper that the machine could not carry on wrote why where its
  // answer would be: the run ends with its words.
  if (status == SongHelperStatus::cannot_run && !run.output.empty() &&
      run.output.size() < kHelperMessageLimit) {
    std::string said;
    for (const std::uint8_t c : run.output) {
      if (c != '\r') {
        said += static_cast<char>(c);
      }
    }
    end_run_that_cannot_go_on(said);
  }
  end_without(program, "The helper %s failed!\n", "");
}

namespace {

HelperRun ask(PackerMark mark, const char* request, std::span<const std::uint8_t> input,
              std::uint64_t file_size, std::size_t output_limit) {
  return ask_song_helper(program_of(mark), request, input, file_size, output_limit);
}

}  // namespace

std::size_t find_in_song_helper(std::span<const std::uint8_t> front, std::uint64_t file_size,
                                PackerMark mark) {
  // Room for the words of a helper that could not carry on, too.
  const HelperRun run = ask(mark, kFindRequest, front, file_size, kHelperMessageLimit);
  if (static_cast<SongHelperStatus>(run.status) != SongHelperStatus::answered) {
    return kNoSongRow;
  }
  if (run.output.empty() || run.output.size() > kLongestAnswer) {
    end_without(program_of(mark), "The helper %s failed!\n", "");
  }
  std::size_t row = 0;
  for (const std::uint8_t digit : run.output) {
    if (digit < '0' || digit > '9') {
      end_without(program_of(mark), "The helper %s failed!\n", "");
    }
    row = row * 10 + static_cast<std::size_t>(digit - '0');
  }
  if (row >= song_packers().size() || song_packers()[row]->mark != mark) {
    end_without(program_of(mark), "The helper %s failed!\n", "");
  }
  return row;
}

bool rebuild_in_song_helper(PackerMark mark, std::span<const std::uint8_t> file,
                            std::vector<std::uint8_t>& module) {
  HelperRun run = ask(mark, kRebuildRequest, file, file.size(), kLargestModuleSize);
  if (static_cast<SongHelperStatus>(run.status) != SongHelperStatus::answered) {
    return false;
  }
  module = std::move(run.output);
  return true;
}

}  // namespace qvl
