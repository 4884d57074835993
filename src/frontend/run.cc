#include "frontend/run.h"

#include <string>

#include "frontend/convert.h"
#include "frontend/open_source.h"
#include "frontend/output_name.h"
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

  std::string input_name = argv[1];
  std::string output_name;
  make_output_name(input_name, output_name);

  const OpenedFile source = open_source(input_name, output_name, report);
  if (!source.fd.valid()) {
    return kStatusRefused;
  }
  // A directory of that name could not be replaced at the end.
  struct stat existing {};
  const bool directory = ::lstat(output_name.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode);
  ReplacingFile target;
  if (directory || !target.create(output_name)) {
    report.say("Can't open %s!\n", output_name.c_str());
    return kStatusRefused;
  }

  InputStream input(source.fd.get());
  OutputStream output(target.fd());
  std::optional<std::uint64_t> source_size;
  if (S_ISREG(source.status.st_mode)) {
    source_size = static_cast<std::uint64_t>(source.status.st_size);
  }
  const Conversion conversion = convert_module(input, output, source_size, report);
  switch (conversion.outcome) {
    case Outcome::converted:
      break;
    case Outcome::not_a_module:
      report.say("%s is not a ProTracker module!\n", input_name.c_str());
      return kStatusRefused;
    case Outcome::other_channels:
      report.say("%s has %d channels; only 4-channel modules can be converted!\n",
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
  return kStatusConverted;
}

}  // namespace qvl
