#include "frontend/qvlinfo.h"

#include <string>
#include <vector>

#include "io/file.h"
#include "io/report.h"
#include "target_module/target_layout.h"
#include "target_module/target_reader.h"

namespace qvl {
namespace {

void show_module(Report& report, const std::string& name, std::size_t size,
                 const TargetModule& module) {
  report.say("Quarvel module %s, %zu bytes\n", name.c_str(), size);
  report.say("Song length: %d\n", module.song_length);
  report.say("Highest pattern: %d\n", module.highest_pattern);
  std::string orders;
  for (std::size_t i = 0; i < module.song_length && i < kOrderCount; ++i) {
    orders += ' ';
    orders += std::to_string(module.orders[i]);
  }
  report.say("Order list:%s\n", orders.c_str());
  report.say("Sample   Offset  Length  Loop           Volume  Finetune\n");
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const TargetSample& sample = module.samples[i];
    std::string loop = "no loop";
    if (sample.record.loop_flag != 0) {
      const auto start =
          static_cast<std::uint16_t>(sample.stored_length - sample.record.loop_distance);
      loop = std::to_string(start) + "-" + std::to_string(sample.stored_length);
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
    return 1;
  }
  const std::string name = argv[1];
  const OpenedFile file = open_for_reading(name);
  if (!file.fd.valid()) {
    report.say("Can't open %s!\n", name.c_str());
    return 1;
  }
  std::vector<std::uint8_t> bytes;
  int error = 0;
  if (!read_all(file.fd.get(), bytes, error)) {
    report.say("Can't read %s!\n", name.c_str());
    return 1;
  }
  TargetModule module;
  if (!read_target(bytes, module)) {
    report.say("%s is too short for a Quarvel module: %zu bytes, and its header alone has 448!\n",
               name.c_str(), bytes.size());
    return 1;
  }
  show_module(report, name, bytes.size(), module);
  const std::vector<std::string> problems = check_target(bytes, module);
  if (problems.empty()) {
    report.say("OK\n");
    return 0;
  }
  report.say("Problems:\n");
  for (const std::string& problem : problems) {
    report.say("  %s\n", problem.c_str());
  }
  return 1;
}

}  // namespace qvl
