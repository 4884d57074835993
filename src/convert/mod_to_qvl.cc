#include "convert/mod_to_qvl.h"

#include "convert/patterns.h"
#include "convert/placement.h"
#include "convert/samples.h"
#include "convert/target_header.h"
#include "protracker/header.h"
#include "protracker/signature.h"
#include "quarvel/layout.h"

namespace qvl {
namespace {

// Why a phase could not go on, if either stream has failed.
std::optional<Outcome> stream_failure(const InputStream& input, const OutputStream& output) {
  if (input.error() != 0) {
    return Outcome::read_failed;
  }
  if (output.error() != 0) {
    return Outcome::write_failed;
  }
  return std::nullopt;
}

void warn_about_header(Report& report, const SourceHeader& header, SignatureKind kind) {
  if (kind == SignatureKind::unknown) {
    report.say("Warning: unknown signature \"%s\"; converting as a 4-channel module\n",
               describe_signature(header.signature).c_str());
  }
  if (header.song_length > kOrderCount) {
    report.say("Warning: song length %d is more than 128; converting 128 positions\n",
               header.song_length);
  }
}

void warn_about_placements(Report& report, const SamplePlacements& placements,
                           std::uint32_t target_size) {
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    if (placements[i].shortened) {
      report.say("Warning: sample %d is longer than 65534 bytes; only 65534 are kept\n",
                 static_cast<int>(i + 1));
    }
  }
  const std::uint32_t last_start = target_size - placements[kSampleCount - 1].stored_length;
  if (last_start >= kParagraphReach) {
    report.say("Warning: samples start beyond 1 MiB, where start paragraphs wrap around\n");
  }
}

}  // namespace

Conversion convert_module(InputStream& input, OutputStream& output,
                          std::optional<std::uint64_t> source_size, Report& report) {
  SourceHeader header;
  const bool complete = read_source_header(input, header);
  if (input.error() != 0) {
    return {Outcome::read_failed};
  }
  if (!complete) {
    return {Outcome::not_a_module};
  }
  const SignatureInfo signature = classify_signature(header.signature);
  if (signature.kind == SignatureKind::other_channels) {
    return {Outcome::other_channels, static_cast<int>(signature.layout.channels)};
  }
  report_source_header(report, header);
  warn_about_header(report, header, signature.kind);
  header.highest_pattern = choose_highest_pattern(header, source_size);

  report.say("Converting sample data...\n");
  SamplePlacements placements;
  const std::uint32_t target_size = place_samples(header, placements);
  warn_about_placements(report, placements, target_size);
  write_sample_table(output, header, placements);
  write_song_info(output, header);
  if (const auto failure = stream_failure(input, output)) {
    return {*failure};
  }

  report.say("Converting patterns...\n");
  write_order_block(output, header);
  const std::uint32_t off_table = convert_patterns(input, output, header);
  if (off_table != 0) {
    report.say("Warning: %u notes have periods off the note table; each got the nearest note\n",
               static_cast<unsigned>(off_table));
  }
  if (const auto failure = stream_failure(input, output)) {
    return {*failure};
  }

  report.say("Converting samples...\n");
  write_sample_data(input, output, header, placements);
  if (const auto failure = stream_failure(input, output)) {
    return {*failure};
  }
  if (input.ended()) {
    report.say("Warning: the source ends early; the missing bytes were converted as silence\n");
  }
  return {Outcome::converted};
}

}  // namespace qvl
