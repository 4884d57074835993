#include "commands/qvl2mod.h"

#include <vector>

#include "commands/exit_status.h"
#include "commands/open_source.h"
#include "commands/output_name.h"
#include "commands/quarvel_input.h"
#include "convert/qvl_to_mod.h"
#include "io/file.h"
#include "io/output_stream.h"
#include "io/replacing_file.h"
#include "io/report.h"
#include "quarvel/module.h"

namespace qvl {

namespace {

// What the rebuilt module holds in place of what the Quarvel module broke.
void warn_about_repairs(Report& report, const RebuiltModule& rebuilt) {
  if (rebuilt.bad_notes == 1) {
    report.say("Warning: 1 note number above 36 was written as no note\n");
  } else if (rebuilt.bad_notes != 0) {
    report.say("Warning: %zu note numbers above 36 were written as no note\n", rebuilt.bad_notes);
  }
  if (rebuilt.bad_effects == 1) {
    report.say("Warning: 1 effect number above 15 was written as no effect\n");
  } else if (rebuilt.bad_effects != 0) {
    report.say("Warning: %zu effect numbers above 15 were written as no effect\n",
               rebuilt.bad_effects);
  }
  if (rebuilt.missing_bytes == 1) {
    report.say("Warning: 1 byte missing behind the end of the file was written as silence\n");
  } else if (rebuilt.missing_bytes != 0) {
    report.say("Warning: %zu bytes missing behind the end of the file were written as silence\n",
               rebuilt.missing_bytes);
  }
}

}  // namespace

std::string default_module_name(const std::string& input_name) {
  return song_stem(input_name) + ".mod";
}

int run_qvl2mod(int argc, const char* const* argv, std::FILE* console) {
  Report report(console);
  if (argc != 2 && argc != 3) {
    report.say("Usage: qvl2mod FILE.qvl [OUT.mod]\n");
    return kStatusRefused;
  }
  const std::string input_name = argv[1];
  const bool output_given = argc == 3;
  const std::string output_name = output_given ? argv[2] : default_module_name(input_name);

  const OpenedFile source = open_source(input_name, output_name, report);
  if (!source.fd.valid()) {
    return kStatusRefused;
  }
  // The default name never replaces anything. A named OUT replaces a
  // regular file, and a FIFO or a device (/dev/null, /dev/stdout) is
  // written into, as the user means by naming one.
  const auto refuse_existing = [&] {
    report.say("%s exists; name it as OUT to replace it!\n", shown_name(output_name).c_str());
    return kStatusRefused;
  };
  ReplacingFile target;
  switch (target.create(output_name,
                        {.keep_existing = !output_given, .write_into_devices = output_given})) {
    case Placed::done:
      break;
    case Placed::name_taken:
      return refuse_existing();
    case Placed::failed:
      report.say("Can't open %s!\n", shown_name(output_name).c_str());
      report.say_reason(target.error());
      return kStatusRefused;
  }
  // The module's bytes alone go where the report would (`qvl2mod x.qvl
  // /dev/stdout | xxd`); the report goes to standard error instead.
  if (target.writes_into(console)) {
    report = Report(stderr);
  }
  const auto input = read_quarvel_input(source, input_name, report);
  if (!input) {
    return kStatusRefused;
  }
  const std::vector<std::uint8_t>& bytes = *input;
  QuarvelModule module;
  if (!read_quarvel_module(bytes, module)) {
    report.say("%s is not a Quarvel module!\n", shown_name(input_name).c_str());
    return kStatusRefused;
  }
  if (!check_quarvel_module(bytes, module).empty()) {
    if (refused_as_protracker(bytes, input_name, report)) {
      return kStatusRefused;
    }
    report.say(
        "Warning: %s does not match its own layout (qvlinfo lists how); rebuilding what "
        "it holds\n",
        shown_name(input_name).c_str());
  }
  const RebuiltModule rebuilt = rebuild_protracker_module(bytes, module);
  warn_about_repairs(report, rebuilt);

  OutputStream output(target.fd());
  output.write(rebuilt.bytes);
  const bool flushed = output.flush();
  const Placed placed = flushed ? target.commit() : Placed::failed;
  if (placed == Placed::name_taken) {
    // Another run made a file of the default name meanwhile.
    return refuse_existing();
  }
  if (placed == Placed::failed) {
    report.say("Can't write %s!\n", shown_name(output_name).c_str());
    report.say_reason(flushed ? target.error() : output.error());
    return kStatusWriteFailed;
  }
  report.say("Wrote %s\n", shown_name(output_name).c_str());
  return kStatusSuccess;
}

}  // namespace qvl
