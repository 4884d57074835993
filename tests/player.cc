#include "player.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "program_runner.h"

namespace qvl::testing {

bool player_installed() { return std::system("command -v openmpt123 >/dev/null 2>&1") == 0; }

std::optional<std::vector<std::uint8_t>> render_with_player(const std::filesystem::path& module) {
  const std::filesystem::path pcm = module.string() + ".pcm";
  const std::string command =
      "openmpt123 --quiet --batch --stdout --no-float --dither 0 "
      "--samplerate 44100 --channels 2 '" +
      module.string() + "' > '" + pcm.string() + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return read_bytes(pcm);
}

namespace {

// Everything command writes on its standard output.
std::string output_of(const std::string& command) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return {};
  }
  std::string text;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    text += buffer;
  }
  ::pclose(pipe);
  return text;
}

// What follows label in text, to the end of its line.
std::string after_label(const std::string& text, const std::string& label) {
  const auto at = text.find(label);
  if (at == std::string::npos) {
    return {};
  }
  const auto start = at + label.size();
  return text.substr(start, text.find('\n', start) - start);
}

}  // namespace

std::string player_info(const std::filesystem::path& module, const std::string& label) {
  return after_label(output_of("openmpt123 --info '" + module.string() + "' 2>/dev/null"), label);
}

bool xmp_installed() { return std::system("command -v xmp >/dev/null 2>&1") == 0; }

std::string xmp_info(const std::filesystem::path& module, const std::string& label) {
  return after_label(output_of("xmp --norc --load-only -v '" + module.string() + "' 2>&1"),
                     label);
}

std::optional<std::vector<std::uint8_t>> render_with_xmp(const std::filesystem::path& module) {
  const std::filesystem::path pcm = module.string() + ".xmp.pcm";
  const std::string command = "xmp --norc --nocmd -q -d file -o '" + pcm.string() + "' '" +
                              module.string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    return std::nullopt;
  }
  return read_bytes(pcm);
}

}  // namespace qvl::testing
