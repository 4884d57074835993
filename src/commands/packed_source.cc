#include "commands/packed_source.h"

#include <optional>

#include "io/helper_process.h"
#include "unpack/unpack_status.h"

namespace qvl {
namespace {

#if defined(QVL_UNPACK)
constexpr bool kBuiltWithHelper = true;
constexpr const char* kHelperDirectory = QVL_HELPER_DIRECTORY;
#else
constexpr bool kBuiltWithHelper = false;
constexpr const char* kHelperDirectory = "";
#endif

// The one line the helper wrote, for a report: its first line, made safe
// for a terminal.
std::string first_line(const std::string& message) {
  return printable_text(message.substr(0, message.find('\n')).c_str(), kHelperMessageLimit);
}

// Why the helper failed, when its status names no reason of its own.
std::string failure_of(const HelperRun& run) {
  if (!run.started) {
    return "it could not be started";
  }
  if (run.output_over_limit) {
    return "it wrote more than any module";
  }
  if (run.signal != 0) {
    return "ended by signal " + std::to_string(run.signal);
  }
  const std::string said = first_line(run.message);
  return said.empty() ? "exit status " + std::to_string(run.status) : said;
}

}  // namespace

UnpackedSource unpack_source(std::span<const std::uint8_t> packed, const std::string& source_name,
                             Report& report) {
  const char* name = source_name.c_str();
  if (!kBuiltWithHelper) {
    report.say("Can't unpack %s: this build of qvlconv cannot unpack packed modules!\n", name);
    return {};
  }
  if (packed.size() > kLargestPackedSize) {
    report.say("%s is too long for a packed module: more than %zu bytes!\n", name,
               kLargestPackedSize);
    return {};
  }
  const std::optional<std::string> helper = find_helper_program("qvlunpack", kHelperDirectory);
  if (!helper.has_value()) {
    report.say("Can't unpack %s: the helper qvlunpack is not installed!\n", name);
    return {};
  }
  HelperRun run = run_helper_program(*helper, packed, kLargestUnpackedSize);
  const auto status = static_cast<UnpackStatus>(run.status);
  if (!run.started || run.output_over_limit || run.signal != 0) {
    report.say("Can't unpack %s: the helper qvlunpack failed (%s)!\n", name,
               failure_of(run).c_str());
    return {};
  }
  switch (status) {
    case UnpackStatus::unpacked:
      report.say("The source is packed with %s; %zu bytes unpacked\n",
                 first_line(run.message).c_str(), run.output.size());
      return {SourceUnpacking::unpacked, std::move(run.output)};
    case UnpackStatus::not_packed:
      return {SourceUnpacking::not_packed, {}};
    case UnpackStatus::damaged:
      report.say("Can't unpack %s: its packed data is damaged!\n", name);
      return {};
    case UnpackStatus::checksum_failed:
      report.say("Can't unpack %s: the unpacked data fails its checksum!\n", name);
      return {};
    case UnpackStatus::too_large:
      report.say("Can't unpack %s: it unpacks to more than %zu bytes, more than any module!\n",
                 name, kLargestModuleSize);
      return {};
    default:
      break;
  }
  report.say("Can't unpack %s: the helper qvlunpack failed (%s)!\n", name,
             failure_of(run).c_str());
  return {};
}

}  // namespace qvl
