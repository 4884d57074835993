/*
 * Parses a target module's header and recomputes the sample layout from it, then reports where the
 * bytes disagree. read_target must succeed first, since check_target compares the same bytes with
 * the module it filled. Sample offsets come from the pattern count and the stored lengths, not
 * from the recorded start paragraphs, which is what lets the check catch a wrong one.
 */
#include "target_module/target_reader.h"

#include <algorithm>
#include <cstdio>

#include "io/byte_order.h"
#include "target_module/patterns.h"
#include "target_module/placement.h"
#include "target_module/target_layout.h"

namespace qvl {
namespace {

constexpr std::size_t kSongLengthAt = kSampleTableSize;
constexpr std::size_t kHighestPatternAt = kSongLengthAt + 1;
constexpr std::size_t kOrdersAt = kSongInfoSize + kSampleTableSize;

// Messages are cut at 159 characters. Byte and 16-bit arguments are promoted to int on their way
// into snprintf, which is why plain %d and %u suit them.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
  char line[160];
  std::snprintf(line, sizeof line, pattern, args...);
  return line;
}

}  // namespace

bool read_target(std::span<const std::uint8_t> bytes, TargetModule& module) {
  // Tested before module is touched, so a failed read leaves the caller's module as it was. Past
  // this point every header field lies within bytes.
  if (bytes.size() < kTargetHeaderSize) {
    return false;
  }
  module = TargetModule{};
  module.song_length = bytes[kSongLengthAt];
  module.highest_pattern = bytes[kHighestPatternAt];
  std::copy_n(bytes.begin() + kOrdersAt, kOrderCount, module.orders.begin());
  std::copy_n(bytes.begin() + kOrdersAt + kOrderCount, kOrderFillerSize, module.filler.begin());

  // The walk repeats the arithmetic of place_samples and has to stay in step with it; otherwise
  // modules written by the converter would be reported as broken.
  std::uint32_t offset = sample_block_offset(module.highest_pattern);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const std::uint8_t* field = bytes.data() + i * kSampleRecordSize;
    TargetSample& sample = module.samples[i];
    sample.record.start_paragraph = decode_le16(field);
    sample.record.last_index = decode_le16(field + 2);
    sample.record.volume = field[4];
    sample.record.finetune = field[5];
    sample.record.loop_distance = decode_le16(field + 6);
    sample.record.loop_flag = decode_le16(field + 8);
    // Stored lengths are even, so a last index of 0 means an empty sample.
    sample.stored_length = sample.record.last_index == 0 ? 0 : sample.record.last_index + 1U;
    const std::uint32_t past_boundary = offset % kParagraphSize;
    sample.alignment =
        static_cast<std::uint8_t>(past_boundary == 0 ? 0 : kParagraphSize - past_boundary);
    offset += sample.alignment;
    sample.offset = offset;
    offset += sample.stored_length;
  }
  // No padding follows the last sample, so the offset behind it is the size of the whole file.
  module.expected_size = offset;
  return true;
}

std::vector<std::string> check_target(std::span<const std::uint8_t> bytes,
                                      const TargetModule& module) {
  std::vector<std::string> problems;
  if (bytes.size() != module.expected_size) {
    problems.push_back(format("the file has %zu bytes; its header describes %u", bytes.size(),
                              static_cast<unsigned>(module.expected_size)));
  }
  if (module.song_length > kOrderCount) {
    problems.push_back(format("song length %d is more than 128", module.song_length));
  }
  // Clamped so that a song length above 128, reported just before, cannot index past the order
  // table. Entries behind the song length are not checked.
  const auto positions = std::min<std::size_t>(module.song_length, kOrderCount);
  for (std::size_t i = 0; i < positions; ++i) {
    if (module.orders[i] > module.highest_pattern) {
      problems.push_back(format("order position %zu names pattern %d, above the highest, %d", i,
                                module.orders[i], module.highest_pattern));
    }
  }
  if (!std::equal(module.filler.begin(), module.filler.end(), module.orders.begin())) {
    problems.emplace_back("bytes 440 to 447 do not repeat the first 8 order entries");
  }
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const TargetSample& sample = module.samples[i];
    // Narrowed to 16 bits just as place_samples does it, so both sides of the comparison wrap
    // alike.
    const auto paragraph = static_cast<std::uint16_t>(sample.offset / kParagraphSize);
    if (sample.record.start_paragraph != paragraph) {
      problems.push_back(format("sample %zu starts at paragraph %u; the layout puts it at %u",
                                i + 1, sample.record.start_paragraph, paragraph));
    }
    if (sample.record.loop_flag > 1) {
      problems.push_back(format("sample %zu has loop flag %u", i + 1, sample.record.loop_flag));
    }
    // The stored length is the last index plus 1, so an even index such as 4 means 5 bytes. Index
    // 0 is exempt because it stands for an empty sample.
    if (sample.record.last_index % 2 == 0 && sample.record.last_index != 0) {
      problems.push_back(
          format("sample %zu has an odd stored length, %u", i + 1, sample.stored_length));
    }
  }
  // Stops at the end of the file or of the pattern block, whichever comes first, so a truncated
  // file is not read past its end and sample bytes are not taken for notes.
  const std::size_t patterns_end =
      std::min<std::size_t>(bytes.size(), sample_block_offset(module.highest_pattern));
  std::size_t bad_notes = 0;
  std::size_t first_bad = 0;
  for (std::size_t cell = kTargetHeaderSize; cell + kCellSize <= patterns_end; cell += kCellSize) {
    if (bytes[cell] > kNoteCount) {
      // Only the first offset is kept, and the loop just counts, so a damaged pattern block yields
      // one line instead of one per cell. Note 0, an empty cell, passes.
      first_bad = bad_notes == 0 ? cell : first_bad;
      ++bad_notes;
    }
  }
  if (bad_notes != 0) {
    problems.push_back(
        format("%zu note numbers above 36, the first at offset %zu", bad_notes, first_bad));
  }
  return problems;
}

}  // namespace qvl
