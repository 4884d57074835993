// Writes ProTracker modules in the layouts of the module packers that
// qvlconv reads back (ProRunner, NoisePacker, Tracker Packer), for the
// tests and the fuzzer's seeds. Each takes a plain 31-sample "M.K." module
// as tools/module_builder.h builds it and lays the song out as that packer
// would; a second player (xmp) reads the results, which is what makes them
// evidence. An empty result means the song does not fit the layout (more
// patterns than it numbers, samples past the last it keeps).
//
// Periods off the note table are stored as their nearest note: the packers
// keep note numbers, not periods.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qvl::build {

std::vector<std::uint8_t> pack_prorunner1(std::span<const std::uint8_t> module);
std::vector<std::uint8_t> pack_prorunner2(std::span<const std::uint8_t> module);
std::vector<std::uint8_t> pack_noisepacker1(std::span<const std::uint8_t> module);
std::vector<std::uint8_t> pack_noisepacker2(std::span<const std::uint8_t> module);
std::vector<std::uint8_t> pack_noisepacker3(std::span<const std::uint8_t> module);
std::vector<std::uint8_t> pack_tracker_packer1(std::span<const std::uint8_t> module);
std::vector<std::uint8_t> pack_tracker_packer2(std::span<const std::uint8_t> module);
std::vector<std::uint8_t> pack_tracker_packer3(std::span<const std::uint8_t> module);

// The packers above by a short name ("prorunner1", "tracker-packer3"), for
// the tools that pick one by name or use each in turn.
struct NamedModulePacker {
  const char* name;
  std::vector<std::uint8_t> (*pack)(std::span<const std::uint8_t> module);
};
std::span<const NamedModulePacker> module_packers();

}  // namespace qvl::build
