#include "commands/qvlinfo.h"

#include <algorithm>
#include <string>
#include <vector>

#include "commands/exit_status.h"
#include "commands/quarvel_input.h"
#include "io/file.h"
#include "io/report.h"
#include "protracker/header.h"
#include "quarvel/module.h"

namespace qvl {
namespace {

// A damaged file can break its layout in hundreds of places; the first few
// tell what it is, and a screenful of them would bury the listing.
constexpr std::size_t kMostProblemsShown = 10;

void show_module(Report& report, const std::string& name, std::size_t size,
                 const QuarvelModule& module) {
  report.say("Quarvel module %s, %zu bytes\n", shown_name(name).c_str(), size);
  report.say("Song length: %d\n", module.song.song_length);
  report.say("Highest pattern: %d\n", module.song.highest_pattern);
  std::string orders;
  for (std::size_t i = 0; i < played_positions(module.song.song_length); ++i) {
    orders += ' ';
    orders += std::to_string(module.order_block.orders[i]);
  }
  report.say("Order list:%s\n", orders.c_str());
  report.say("Sample   Offset  Length  Loop           Volume  Finetune\n");
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const QuarvelSample& sample = module.samples[i];
    std::string loop = "no loop";
    if (sample.record.loop_flag != 0) {
      loop =
          std::to_string(loop_start_of(sample.record)) + "-" + std::to_string(sample.stored_length);
    }
    report.say("%6zu %8u %7u  %-13s %6d %9d\n", i + 1, static_cast<unsigned>(sample.offset),
               static_cast<unsigned>(sample.stored_length), loop.c_str(), sample.record.volume,
               sample.record.finetune);
  }
}

}  // namespace

int run_qvlinfo(int argc, const char* const* argv, std::FILE* console) {
  Report report(console);
  if (argc != 2) {
    report.say("Usage: qvlinfo FILE.qvl\n");
    return kStatusRefused;
  }
  const std::string name = argv[1];
  const OpenedFile file = open_for_reading(name);
  if (!file.fd.valid()) {
    report.say("Can't open %s!\n", shown_name(name).c_str());
    report.say_reason(file.error);
    return kStatusRefused;
  }
  const auto input = read_quarvel_input(file, name, report);
  if (!input) {
    return kStatusRefused;
  }
  const std::vector<std::uint8_t>& bytes = *input;
  QuarvelModule module;
  if (!read_quarvel_module(bytes, module)) {
    if (bytes.size() == 1) {
      report.say("%s is too short for a Quarvel module: 1 byte, and its header alone has 448!\n",
                 shown_name(name).c_str());
    } else {
      report.say("%s is too short for a Quarvel module: %zu bytes, and its header alone has 448!\n",
                 shown_name(name).c_str(), bytes.size());
    }
    return kStatusRefused;
  }
  std::vector<std::string> problems = check_quarvel_module(bytes, module);
  if (!problems.empty() && refused_as_protracker(bytes, name, report)) {
    return kStatusRefused;
  }
  show_module(report, name, bytes.size(), module);
  const std::vector<std::string> values = check_quarvel_values(module);
  problems.insert(problems.end(), values.begin(), values.end());
  if (problems.empty()) {
    report.say("OK\n");
    return kStatusSuccess;
  }
  report.say("Problems:\n");
  const std::size_t shown = std::min(problems.size(), kMostProblemsShown);
  for (std::size_t i = 0; i < shown; ++i) {
    report.say("  %s\n", problems[i].c_str());
  }
  if (problems.size() > shown) {
    report.say("  and %zu more\n", problems.size() - shown);
  }
  return kStatusRefused;
}

}  // namespace qvl
