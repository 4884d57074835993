// Real players as the judges of how a module sounds: openmpt123, and
// Debian's xmp for the module packers' formats that openmpt123 cannot read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qvl::testing {

bool player_installed();

// The module rendered to 16-bit stereo PCM at 44100 Hz (written beside it);
// nullopt when the player fails.
std::optional<std::vector<std::uint8_t>> render_with_player(const std::filesystem::path& module);

// What follows a label such as "Tracker....: " in the player's information
// on a module; empty when it has no such line.
std::string player_info(const std::filesystem::path& module, const std::string& label);

bool xmp_installed();

// What follows a label such as "Module type  : " in xmp's verbose report
// on a file; empty when it has no such line (or xmp cannot read the file).
std::string xmp_info(const std::filesystem::path& module, const std::string& label);

// The module as xmp renders it (16-bit stereo at 44100 Hz, written beside
// it); nullopt when xmp fails.
std::optional<std::vector<std::uint8_t>> render_with_xmp(const std::filesystem::path& module);

}  // namespace qvl::testing
