// Writes ProTracker modules in the layouts of the module packers that
// qvlconv reads back (ProRunner, NoisePacker, Tracker Packer, ProPacker,
// Promizer, Pha Packer, NoiseRunner, Hornet Packer, Kefrens Sound
// Machine), for the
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
std::vector<std::uint8_t> pack_propacker_10(std::span<const std::uint8_t> module);
std::vector<std::uint8_t> pack_propacker_21(std::span<const std::uint8_t> module);
std::vector<std::uint8_t> pack_propacker_30(std::span<const std::uint8_t> module);
// Only the opening instructions of the replay routine, by which the format
// is known, are written; the rest of the routine is zeros.
std::vector<std::uint8_t> pack_promizer_10c(std::span<const std::uint8_t> module);
std::vector<std::uint8_t> pack_promizer_18a(std::span<const std::uint8_t> module);
std::vector<std::uint8_t> pack_noiserunner(std::span<const std::uint8_t> module);
std::vector<std::uint8_t> pack_hornet_packer(std::span<const std::uint8_t> module);
// Positions behind the song name the first pattern played, so a song whose
// last positions play that pattern is read as ending before them.
std::vector<std::uint8_t> pack_pha_packer(std::span<const std::uint8_t> module);
// For songs of 15 samples without finetunes, whose loops run to their
// samples' ends, and without pattern breaks.
std::vector<std::uint8_t> pack_kefrens_sound_machine(std::span<const std::uint8_t> module);

// The packers above by a short name ("prorunner1", "tracker-packer3"), for
// the tools that pick one by name or use each in turn.
struct NamedModulePacker {
  const char* name;
  std::vector<std::uint8_t> (*pack)(std::span<const std::uint8_t> module);
};
std::span<const NamedModulePacker> module_packers();

}  // namespace qvl::build
