#include "convert/mod_to_qvl.h"

#include <algorithm>
#include <optional>

#include "convert/patterns.h"
#include "convert/placement.h"
#include "convert/samples.h"
#include "convert/soundtracker.h"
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

void warn_about_header(Report& report, const Recognition& source) {
  if (!source.known_signature) {
    report.say("Warning: unknown signature \"%s\"; converting as a 4-channel module\n",
               describe_signature(source.header.signature).c_str());
  }
  if (source.header.song_length > kOrderCount) {
    report.say("Warning: song length %d is more than 128; converting 128 positions\n",
               source.header.song_length);
  }
}

// Bytes that players give no meaning to are copied as they are, and said
// once each, as qvlinfo lists them.
void warn_about_values(Report& report, const SourceHeader& header) {
  if (header.song_length == 0) {
    report.say("Warning: song length 0 names no position to play\n");
  }
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const SampleHeader& sample = header.samples[i];
    if (sample.finetune > kHighestFinetune) {
      report.say("Warning: sample %d has finetune %d; players use only values 0 to 15\n",
                 static_cast<int>(i + 1), sample.finetune);
    }
    if (sample.volume > kHighestVolume) {
      report.say("Warning: sample %d has volume %d; players use only values 0 to 64\n",
                 static_cast<int>(i + 1), sample.volume);
    }
  }
}

const char* dialect_name(SoundtrackerDialect dialect) {
  switch (dialect) {
    case SoundtrackerDialect::ultimate:
      return "Ultimate Soundtracker";
    case SoundtrackerDialect::early:
      return "Soundtracker II to VI";
    case SoundtrackerDialect::middle:
      return "Soundtracker IX or Master Soundtracker";
    case SoundtrackerDialect::late:
      break;
  }
  return "Soundtracker 2";
}

void report_soundtracker(Report& report, const SoundtrackerModule& module) {
  report.say("The source is a 15-sample Soundtracker module, with %s effects\n",
             dialect_name(module.dialect));
  if (module.tempo != 0 && module.tempo != kSoundtrackerDefaultTempo) {
    report.say(
        "Warning: tempo byte %d asks for a tempo other than the default; the song will play at "
        "the default tempo\n",
        module.tempo);
  }
}

// Decides what the source is from its first bytes, peeked, not consumed.
// At least one byte is asked for, so that a source that cannot be read at
// all (a file that claims no size, such as /proc/self/mem) says so.
std::optional<Recognition> recognise_input(InputStream& input, std::uint64_t source_size) {
  static_assert(kRecognitionFront <= InputStream::kBlockSize);
  const std::uint64_t wanted = std::clamp<std::uint64_t>(source_size, 1, kRecognitionFront);
  const std::span<const std::uint8_t> front = input.peek(static_cast<std::size_t>(wanted));
  if (input.error() != 0) {
    return std::nullopt;
  }
  return recognise_source(front, source_size);
}

// Leaves the input at the first pattern: the header is in the peeked
// front, and the bytes some trackers write behind it may not be.
void skip_header(InputStream& input, const SourceHeader& header) {
  const std::size_t in_front = std::min(header.layout.pattern_offset, kSourceHeaderSize);
  input.consume(in_front);
  input.skip(header.layout.pattern_offset - in_front);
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

Conversion convert_module(InputStream& input, OutputStream& output, std::uint64_t source_size,
                          Report& report) {
  const std::optional<Recognition> recognised = recognise_input(input, source_size);
  if (!recognised) {
    return {Outcome::read_failed, {}};
  }
  const Recognition& source = *recognised;
  if (source.kind != SourceKind::protracker && source.kind != SourceKind::soundtracker) {
    return {Outcome::refused, source};
  }
  SourceHeader header = source.header;
  skip_header(input, header);
  report_source_header(report, header);
  std::optional<SoundtrackerDialect> dialect;
  if (source.kind == SourceKind::soundtracker) {
    report_soundtracker(report, source.soundtracker);
    dialect = source.soundtracker.dialect;
    keep_heard_loops(header);
  } else {
    warn_about_header(report, source);
  }
  warn_about_values(report, header);

  report.say("Converting sample data...\n");
  SamplePlacements placements;
  const std::uint32_t target_size = place_samples(header, placements);
  warn_about_placements(report, placements, target_size);
  write_sample_table(output, header, placements);
  write_song_info(output, header);
  if (const auto failure = stream_failure(input, output)) {
    return {*failure, source};
  }

  report.say("Converting patterns...\n");
  write_order_block(output, header);
  const std::uint32_t off_table = convert_patterns(input, output, header, dialect);
  if (off_table == 1) {
    report.say("Warning: 1 note has a period off the note table; it got the nearest note\n");
  } else if (off_table != 0) {
    report.say("Warning: %u notes have periods off the note table; each got the nearest note\n",
               static_cast<unsigned>(off_table));
  }
  if (const auto failure = stream_failure(input, output)) {
    return {*failure, source};
  }

  report.say("Converting samples...\n");
  write_sample_data(input, output, header, placements);
  if (const auto failure = stream_failure(input, output)) {
    return {*failure, source};
  }
  if (input.ended()) {
    report.say("Warning: the source ends early; the missing bytes were converted as silence\n");
  }
  return {Outcome::converted, source};
}

}  // namespace qvl
