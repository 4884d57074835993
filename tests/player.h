// A real player, openmpt123, as the judge of how a module sounds.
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

}  // namespace qvl::testing
