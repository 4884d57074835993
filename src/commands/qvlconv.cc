#include "commands/qvlconv.h"

#include <optional>
#include <string>
#include <vector>

#include "commands/exit_status.h"
#include "commands/open_source.h"
#include "commands/output_name.h"
#include "convert/mod_to_qvl.h"
#include "io/file.h"
#include "io/input_stream.h"
#include "io/output_stream.h"
#include "io/replacing_file.h"
#include "io/report.h"
#include "protracker/layout.h"

namespace qvl {

int run_qvlconv(int argc, const char* const* argv, std::FILE* console) {
  Report report(console);
  report.say("ProTracker 1.1B module to Quarvel module 1.0 compiler\n");
  report.say("Version 1.1 (c) 2026 the qvlconv developers\n");
  if (argc != 2) {
    report.say("Usage: qvlconv infile[.mod]\n");
    return kStatusRefused;
  }

  const RunNames names = make_output_name(argv[1]);
  const std::string& input_name = names.input;
  const std::string& output_name = names.output;

  const OpenedFile source = open_source(input_name, output_name, report);
  if (!source.fd.valid()) {
    return kStatusRefused;
  }
  // The target replaces a regular file of its name, never anything else.
  ReplacingFile target;
  if (target.create(output_name, TargetRules{}) != Placed::done) {
    report.say("Can't open %s!\n", shown_name(output_name).c_str());
    return kStatusRefused;
  }

  // How many patterns a module holds can depend on its size, which only a
  // regular file tells before it is read. Any other source (a pipe, a
  // device) is read into memory first, as far as the largest module
  // reaches and one byte on, so that it converts as a file of the same bytes.
  InputStream file_input(source.fd.get());
  std::vector<std::uint8_t> streamed;
  std::optional<std::uint64_t> source_size = source.regular_size;
  if (!source_size) {
    streamed = read_up_to(file_input, kLargestModuleSize + 1);
    if (file_input.error() != 0) {
      report.say("Can't read %s!\n", shown_name(input_name).c_str());
      return kStatusRefused;
    }
    source_size = streamed.size();
  }
  InputStream streamed_input{std::span<const std::uint8_t>(streamed)};
  InputStream& input = source.regular_size ? file_input : streamed_input;
  OutputStream output(target.fd());
  const Conversion conversion = convert_module(input, output, source_size, report);
  switch (conversion.outcome) {
    case Outcome::converted:
      break;
    case Outcome::not_a_module:
      report.say("%s is not a ProTracker module!\n", shown_name(input_name).c_str());
      return kStatusRefused;
    case Outcome::other_channels:
      report.say("%s has %d channels; only modules of 1 to 4 channels can be converted!\n",
                 shown_name(input_name).c_str(), conversion.channels);
      return kStatusRefused;
    case Outcome::read_failed:
      report.say("Can't read %s!\n", shown_name(input_name).c_str());
      return kStatusRefused;
    case Outcome::write_failed:
      report.say("Can't write %s!\n", shown_name(output_name).c_str());
      return kStatusWriteFailed;
  }
  if (!output.flush() || target.commit() != Placed::done) {
    report.say("Can't write %s!\n", shown_name(output_name).c_str());
    return kStatusWriteFailed;
  }
  report.say("Done.\n");
  return kStatusSuccess;
}

}  // namespace qvl
