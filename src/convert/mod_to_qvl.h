// One conversion from an open source to an open target, in the fixed order
// of the target's layout: source header, sample placements, target header,
// patterns, samples. It prints the report and every warning, but neither
// the banner nor "Done.", which belong to the command.
#pragma once

#include <cstdint>
#include <optional>

#include "io/input_stream.h"
#include "io/output_stream.h"
#include "io/report.h"

namespace qvl {

enum class Outcome {
  converted,       // the whole target was handed to the output stream
  not_a_module,    // the source ends inside its 1084-byte header
  other_channels,  // the signature names more than 4 channels, or none
  read_failed,     // reading the source failed (not its end)
  write_failed,    // writing the target failed
};

struct Conversion {
  Outcome outcome = Outcome::converted;
  int channels = 4;  // for other_channels
};

// source_size is the size of a regular source file, when known; it lets a
// file that holds only the patterns its song plays be read as such. The
// output is not flushed.
Conversion convert_module(InputStream& input, OutputStream& output,
                          std::optional<std::uint64_t> source_size, Report& report);

}  // namespace qvl
