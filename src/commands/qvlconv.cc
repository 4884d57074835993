#include "commands/qvlconv.h"

#include <string>

#include "commands/exit_status.h"
#include "commands/open_source.h"
#include "commands/output_name.h"
#include "convert/mod_to_qvl.h"
#include "io/file.h"
#include "io/input_stream.h"
#include "io/output_stream.h"
#include "io/replacing_file.h"
#include "io/report.h"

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
  // A directory of that name could not be replaced at the end.
  ReplacingFile target;
  if (is_directory(output_name) || !target.create(output_name)) {
    report.say("Can't open %s!\n", output_name.c_str());
    return kStatusRefused;
  }

  InputStream input(source.fd.get());
  OutputStream output(target.fd());
  const Conversion conversion = convert_module(input, output, source.regular_size, report);
  switch (conversion.outcome) {
    case Outcome::converted:
      break;
    case Outcome::not_a_module:
      report.say("%s is not a ProTracker module!\n", input_name.c_str());
      return kStatusRefused;
    case Outcome::other_channels:
      report.say("%s has %d channels; only modules of 1 to 4 channels can be converted!\n",
                 input_name.c_str(), conversion.channels);
      return kStatusRefused;
    case Outcome::read_failed:
      report.say("Can't read %s!\n", input_name.c_str());
      return kStatusRefused;
    case Outcome::write_failed:
      report.say("Can't write %s!\n", output_name.c_str());
      return kStatusWriteFailed;
  }
  if (!output.flush() || !target.commit()) {
    report.say("Can't write %s!\n", output_name.c_str());
    return kStatusWriteFailed;
  }
  report.say("Done.\n");
  return kStatusSuccess;
}

}  // namespace qvl
