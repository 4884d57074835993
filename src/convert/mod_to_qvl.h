// One conversion from an open source to an open target: what the source
// is, then, in the fixed order of the target's layout, sample placements,
// target header, patterns, samples. It prints the report and every warning,
// but neither the banner, "Done." nor why a source is refused, which belong
// to the command.
#pragma once

#include <cstdint>

#include "io/input_stream.h"
#include "io/output_stream.h"
#include "io/report.h"
#include "recognise/recognise.h"

namespace qvl {

enum class Outcome {
  converted,     // the whole target was handed to the output stream
  refused,       // the source is nothing this program converts: source says what it is
  read_failed,   // reading the source failed (not its end)
  write_failed,  // writing the target failed
};

struct Conversion {
  Outcome outcome = Outcome::converted;
  Recognition source;  // what the source was recognised as
};

// Recognises the source, a file or a stream of source_size bytes, and
// converts it if it is a module this program converts. Nothing is written
// to the output before that is decided. The output is not flushed.
Conversion convert_module(InputStream& input, OutputStream& output, std::uint64_t source_size,
                          Report& report);

}  // namespace qvl
