#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>

#include "convert/qvl_to_mod.h"
#include "io/byte_order.h"
#include "protracker/layout.h"
#include "quarvel/header.h"
#include "quarvel/layout.h"
#include "recognise/evidence.h"
#include "recognise/recognise.h"

namespace qvl::fuzz {
namespace {

// Converting a module costs about as much as the bytes it declares; this
// many times its own size keeps a run within microseconds.
constexpr std::uint64_t kBudgetFactor = 4;

constexpr std::size_t kSampleWordOffsets[] = {kSampleLengthOffset, kSampleLoopStartOffset,
                                              kSampleLoopLengthOffset};

std::size_t sample_field(std::size_t sample, std::size_t field_offset) {
  return kSampleHeadersOffset + sample * kSampleHeaderSize + field_offset;
}

std::uint64_t word_bytes(std::span<const std::uint8_t> module, std::size_t at) {
  return 2ULL * decode_be16(&module[at]);
}

std::uint64_t sample_budget(std::size_t size) { return kBudgetFactor * size; }

unsigned pattern_budget(std::size_t size) {
  return static_cast<unsigned>(std::max<std::uint64_t>(1, kBudgetFactor * size / kPatternSize));
}

// Whether no earlier run of this process has seen a target of these bytes.
// The round trip depends on the target alone, so it only needs doing once
// per target; most mutations (of names, the title, the restart byte, bytes
// the target does not keep) give a target already seen. A replay starts
// with none seen, so every finding reproduces.
bool first_time(std::span<const std::uint8_t> target) {
  static std::unordered_set<std::size_t> seen;
  constexpr std::size_t kMostRemembered = 1 << 20;
  if (seen.size() == kMostRemembered) {
    seen.clear();
  }
  const std::string_view bytes(reinterpret_cast<const char*>(target.data()), target.size());
  return seen.insert(std::hash<std::string_view>{}(bytes)).second;
}

// Scales a pattern number as the highest, of count patterns, becomes the
// highest of limit.
std::uint8_t scale_pattern(std::uint8_t pattern, unsigned limit, unsigned count) {
  return static_cast<std::uint8_t>(pattern * limit / count);
}

// Scales a stored length by limit / total, keeping it odd or even; rounded
// up, so that a loop distance scaled alike stays within it.
std::uint32_t scale_stored_length(std::uint32_t stored, std::uint64_t limit, std::uint64_t total) {
  std::uint32_t scaled = static_cast<std::uint32_t>(stored * limit / total);
  if (scaled % 2 != stored % 2) {
    ++scaled;
  }
  return scaled;
}

// The report's warnings about values that players give no meaning to, in
// the order given: those of the song length and of each sample's finetune
// and volume.
std::string value_warnings(const std::string& report) {
  std::string found;
  std::size_t start = 0;
  for (std::size_t end; (end = report.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string_view line = std::string_view(report).substr(start, end + 1 - start);
    const bool sample_value = line.starts_with("Warning: sample ") &&
                              (line.find(" has finetune ") != std::string_view::npos ||
                               line.find(" has volume ") != std::string_view::npos);
    if (sample_value || line.starts_with("Warning: song length 0 ")) {
      found += line;
    }
  }
  return found;
}

}  // namespace

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

Outcome convert(std::span<const std::uint8_t> source, std::vector<std::uint8_t>& target,
                std::string* report) {
  target.clear();
  InputStream input{source};
  OutputStream output(target);
  Report said = report != nullptr ? Report(*report) : Report(nullptr);
  Conversion conversion = convert_module(input, output, source.size(), said);
  // A song in a module packer's layout is rebuilt and converted, as qvlconv
  // does.
  std::vector<std::uint8_t> rebuilt;
  if (conversion.outcome == Outcome::refused &&
      conversion.source.kind == SourceKind::packed_song &&
      conversion.source.song_packer->rebuild(source, rebuilt)) {
    InputStream rebuilt_input{std::span<const std::uint8_t>(rebuilt)};
    conversion = convert_module(rebuilt_input, output, rebuilt.size(), said);
  }
  require(output.flush(), "memory output never fails");
  // What the source is was decided before any byte of the target.
  require(conversion.outcome != Outcome::refused || target.empty(),
          "a refused source leaves no target bytes");
  return conversion.outcome;
}

void check_target(std::span<const std::uint8_t> target, const QuarvelModule& module,
                  const std::string& report) {
  const std::vector<std::string> problems = check_quarvel_module(target, module);
  for (const std::string& problem : problems) {
    std::fprintf(stderr, "%s\n", problem.c_str());
  }
  require(problems.empty(), "the target matches its own layout");
  std::uint32_t end = sample_block_offset(module.song.highest_pattern);
  for (const QuarvelSample& sample : module.samples) {
    require(std::all_of(target.begin() + end, target.begin() + sample.offset,
                        [](std::uint8_t byte) { return byte == 0; }),
            "alignment bytes are zero");
    end = sample.offset + sample.stored_length;
  }
  std::string listed;
  for (const std::string& value : check_quarvel_values(module)) {
    listed += "Warning: " + value + "\n";
  }
  require(value_warnings(report) == listed,
          "the converter warns of exactly the values qvlinfo lists");
}

void check_conversion(std::span<const std::uint8_t> source) {
  std::vector<std::uint8_t> target;
  std::string report;
  if (convert(source, target, &report) != Outcome::converted) {
    return;
  }
  QuarvelModule module;
  require(read_quarvel_module(target, module), "a whole header");
  check_target(target, module, report);

  std::vector<std::uint8_t> second;
  convert(source, second);
  require(target == second, "the same input gives the same target");

  if (!first_time(target)) {
    return;
  }
  const ModuleFromQuarvel rebuilt = rebuild_protracker_module(target, module);
  require(rebuilt.bad_notes == 0 && rebuilt.bad_effects == 0 && rebuilt.missing_bytes == 0,
          "a whole target rebuilds whole");
  std::vector<std::uint8_t> again;
  require(convert(rebuilt.bytes, again) == Outcome::converted, "the rebuilt module converts");
  require(std::equal(again.begin(), again.end(), target.begin(), target.end()),
          "the rebuilt module converts back to the same target");
}

void check_rebuild(std::span<const std::uint8_t> qvl) {
  QuarvelModule module;
  if (qvl.size() > kLargestQuarvelSize || !read_quarvel_module(qvl, module)) {
    return;
  }
  const bool sound = check_quarvel_module(qvl, module).empty();
  const ModuleFromQuarvel rebuilt = rebuild_protracker_module(qvl, module);
  require(rebuilt.bytes.size() <= kLargestModuleSize, "the rebuilt module stays in bounds");

  std::vector<std::uint8_t> again;
  require(convert(rebuilt.bytes, again) == Outcome::converted, "the rebuilt module converts");
  if (sound) {
    require(rebuilt.bad_notes == 0 && rebuilt.bad_effects == 0 && rebuilt.missing_bytes == 0,
            "a sound module rebuilds whole");
    require(std::equal(again.begin(), again.end(), qvl.begin(), qvl.end()),
            "a sound module's rebuilt module converts back to the same bytes");
    return;
  }
  QuarvelModule converted;
  require(read_quarvel_module(again, converted), "a whole header");
  require(converted.song.highest_pattern <= module.song.highest_pattern,
          "the rebuilt module's sample bytes are not read as patterns");
}

bool within_budget(const DeclaredSize& declared, std::size_t input_size) {
  return declared.sample_bytes <= sample_budget(input_size) &&
         declared.patterns <= pattern_budget(input_size);
}

DeclaredSize declared_module_size(std::span<const std::uint8_t> module) {
  DeclaredSize declared;
  if (module.size() < kSourceHeaderSize) {
    return declared;
  }
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const std::uint64_t length = word_bytes(module, sample_field(i, kSampleLengthOffset));
    const std::uint64_t loop_end = word_bytes(module, sample_field(i, kSampleLoopStartOffset)) +
                                   word_bytes(module, sample_field(i, kSampleLoopLengthOffset));
    declared.sample_bytes += std::max(length, loop_end);
  }
  const auto orders = module.subspan(kOrderTableOffset, kOrderCount);
  declared.patterns = *std::max_element(orders.begin(), orders.end()) + 1U;
  return declared;
}

std::vector<std::uint8_t> scale_module_to_budget(std::span<const std::uint8_t> module) {
  std::vector<std::uint8_t> scaled(module.begin(), module.end());
  if (recognise_source(module.first(std::min(module.size(), kRecognitionFront)), module.size())
          .kind == SourceKind::packed_song) {
    return scaled;
  }
  const DeclaredSize declared = declared_module_size(module);
  const std::uint64_t sample_limit = sample_budget(module.size());
  if (declared.sample_bytes > sample_limit) {
    for (std::size_t i = 0; i < kSampleCount; ++i) {
      for (const std::size_t field : kSampleWordOffsets) {
        std::uint8_t* word = &scaled[sample_field(i, field)];
        encode_be16(word, static_cast<std::uint16_t>(decode_be16(word) * sample_limit /
                                                     declared.sample_bytes));
      }
    }
  }
  const unsigned pattern_limit = pattern_budget(module.size());
  if (declared.patterns > pattern_limit) {
    for (std::size_t i = 0; i < kOrderCount; ++i) {
      std::uint8_t& order = scaled[kOrderTableOffset + i];
      order = scale_pattern(order, pattern_limit, declared.patterns);
    }
  }
  return scaled;
}

DeclaredSize declared_quarvel_size(std::span<const std::uint8_t> qvl) {
  DeclaredSize declared;
  QuarvelModule module;
  if (!read_quarvel_module(qvl, module)) {
    return declared;
  }
  for (const QuarvelSample& sample : module.samples) {
    declared.sample_bytes += sample.stored_length;
  }
  declared.patterns = module.song.highest_pattern + 1U;
  return declared;
}

std::vector<std::uint8_t> scale_quarvel_to_budget(std::span<const std::uint8_t> qvl) {
  std::vector<std::uint8_t> scaled(qvl.begin(), qvl.end());
  QuarvelModule module;
  if (!read_quarvel_module(qvl, module)) {
    return scaled;
  }
  const DeclaredSize declared = declared_quarvel_size(qvl);
  const std::uint64_t sample_limit = sample_budget(qvl.size());
  const unsigned pattern_limit = pattern_budget(qvl.size());
  SongInfo song = module.song;
  if (declared.patterns > pattern_limit) {
    song.highest_pattern = scale_pattern(song.highest_pattern, pattern_limit, declared.patterns);
    encode_song_info(song, std::span(scaled).subspan<kSongInfoOffset, kSongInfoSize>());
    for (std::size_t i = kOrderBlockOffset; i < kOrderBlockOffset + kOrderBlockSize; ++i) {
      scaled[i] = scale_pattern(scaled[i], pattern_limit, declared.patterns);
    }
  }
  std::array<SampleRecord, kSampleCount> records{};
  std::array<std::uint32_t, kSampleCount> stored{};
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    records[i] = module.samples[i].record;
    stored[i] = module.samples[i].stored_length;
    if (declared.sample_bytes > sample_limit) {
      stored[i] = scale_stored_length(stored[i], sample_limit, declared.sample_bytes);
      const bool from_start = records[i].loop_distance == module.samples[i].stored_length;
      records[i].loop_distance =
          from_start ? static_cast<std::uint16_t>(stored[i])
                     : static_cast<std::uint16_t>(records[i].loop_distance * sample_limit /
                                                  declared.sample_bytes);
      records[i].last_index = last_index_of(stored[i]);
    }
  }
  const SampleSlots slots = lay_out_samples(song.highest_pattern, stored);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const int off_layout =
        records[i].start_paragraph - start_paragraph_of(module.samples[i].offset);
    records[i].start_paragraph =
        static_cast<std::uint16_t>(start_paragraph_of(slots.offset[i]) + off_layout);
    encode_sample_record(
        records[i], std::span(scaled).subspan(i * kSampleRecordSize).first<kSampleRecordSize>());
  }
  return scaled;
}

}  // namespace qvl::fuzz
