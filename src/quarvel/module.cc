/*
 * Decodes a Quarvel header into a QuarvelModule, works out where each sample must lie, and reports
 * in words what disagrees with the layout. read_quarvel_module has to succeed first, because
 * check_quarvel_front relies on the sample offsets, alignments and expected size it derives. That
 * check compares header, pattern cells and alignment bytes with the derived layout, while
 * check_quarvel_values looks for values that fit their fields but are of no use to a player. Both
 * return an empty list when they find nothing.
 */
#include "quarvel/module.h"

#include <algorithm>
#include <cstdio>

#include "protracker/cell.h"
#include "protracker/header.h"
#include "protracker/periods.h"

namespace qvl {
namespace {

// Text beyond 159 characters is cut off, as snprintf keeps within the buffer and still terminates
// it.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
  char line[160];
  std::snprintf(line, sizeof line, pattern, args...);
  return line;
}

// The pattern cells whose byte at field is above highest: how many, and
// where the first one is.
struct CellCount {
  std::size_t count = 0;
  // Offset of the cell, not of the byte at field; it means something only when count is not 0.
  std::size_t first = 0;
};

CellCount count_cells_above(std::span<const std::uint8_t> bytes, std::size_t patterns_end,
                            std::size_t field, std::uint8_t highest) {
  CellCount found;
  // A cell cut off by patterns_end is skipped, so with field below kCellSize the read never passes
  // patterns_end.
  for (std::size_t cell = kTargetHeaderSize; cell + kCellSize <= patterns_end; cell += kCellSize) {
    if (bytes[cell + field] > highest) {
      found.first = found.count == 0 ? cell : found.first;
      ++found.count;
    }
  }
  return found;
}

}  // namespace

bool read_quarvel_module(std::span<const std::uint8_t> bytes, QuarvelModule& module) {
  // The fixed-size subspans below need the whole 448-byte header; shorter input leaves module
  // untouched.
  if (bytes.size() < kTargetHeaderSize) {
    return false;
  }
  module = QuarvelModule{};
  module.song = decode_song_info(bytes.subspan<kSongInfoOffset, kSongInfoSize>());
  module.order_block = decode_order_block(bytes.subspan<kOrderBlockOffset, kOrderBlockSize>());
  std::array<std::uint32_t, kSampleCount> stored{};
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    QuarvelSample& sample = module.samples[i];
    sample.record =
        decode_sample_record(bytes.subspan(i * kSampleRecordSize).first<kSampleRecordSize>());
    sample.stored_length = stored_length_of(sample.record);
    stored[i] = sample.stored_length;
  }
  // Offsets come from the highest pattern and the stored lengths, not from the records' start
  // paragraphs, which can then be checked against them. With highest pattern 0 the block starts at
  // 448 + 1024 = 1472. A first sample with last index 9 has 10 bytes and ends at 1482, so the
  // second gets 6 alignment bytes and starts at 1488.
  const SampleSlots slots = lay_out_samples(module.song.highest_pattern, stored);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    module.samples[i].alignment = slots.alignment[i];
    module.samples[i].offset = slots.offset[i];
  }
  module.expected_size = slots.end;
  return true;
}

std::array<std::uint8_t, kOrderCount> orders_within_patterns(const QuarvelModule& module) {
  const std::uint8_t highest = module.song.highest_pattern;
  std::array<std::uint8_t, kOrderCount> orders = module.order_block.orders;
  const std::size_t played = played_positions(module.song.song_length);
  const bool played_reach_highest =
      find_highest_pattern(orders, module.song.song_length) >= highest;
  for (std::size_t i = 0; i < kOrderCount; ++i) {
    // Positions below played are capped in either case, the rest only if the played ones fall
    // short of highest. With highest 5, a 9 behind the played positions stays 9 when
    // played_reach_highest is set and becomes 5 otherwise.
    if (i < played || !played_reach_highest) {
      orders[i] = std::min(orders[i], highest);
    }
  }
  return orders;
}

std::vector<std::string> check_quarvel_module(std::span<const std::uint8_t> bytes,
                                              const QuarvelModule& module) {
  return check_quarvel_front(bytes, bytes.size(), module);
}

// bytes may be just the front of the file, hence the separate file_size: the size test uses that,
// while the scans of alignment bytes and cells stop where bytes ends.
std::vector<std::string> check_quarvel_front(std::span<const std::uint8_t> bytes,
                                             std::size_t file_size, const QuarvelModule& module) {
  std::vector<std::string> problems;
  const std::uint8_t highest = module.song.highest_pattern;
  const auto& orders = module.order_block.orders;
  if (file_size != module.expected_size) {
    problems.push_back(format("the file has %zu bytes; its header describes %u", file_size,
                              static_cast<unsigned>(module.expected_size)));
  }
  if (module.song.song_length > kOrderCount) {
    problems.push_back(format("song length %d is more than 128", module.song.song_length));
  }
  const auto within = orders_within_patterns(module);
  for (std::size_t i = 0; i < kOrderCount; ++i) {
    if (orders[i] != within[i]) {
      problems.push_back(format("order position %zu names pattern %d, above the highest, %d", i,
                                orders[i], highest));
    }
  }
  if (!std::equal(module.order_block.filler.begin(), module.order_block.filler.end(),
                  orders.begin())) {
    problems.emplace_back("bytes 440 to 447 do not repeat the first 8 order entries");
  }
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const QuarvelSample& sample = module.samples[i];
    // Both sides hold the low 16 bits, so a sample past 1 MiB is compared by its wrapped number:
    // offset 1050048 is paragraph 65628, which becomes 92.
    const std::uint16_t paragraph = start_paragraph_of(sample.offset);
    if (sample.record.start_paragraph != paragraph) {
      problems.push_back(format("sample %zu starts at paragraph %u; the layout puts it at %u",
                                i + 1, sample.record.start_paragraph, paragraph));
    }
    if (sample.record.loop_flag > 1) {
      problems.push_back(format("sample %zu has loop flag %u", i + 1, sample.record.loop_flag));
    }
    const bool impossible_loop = sample.record.loop_flag == 1 && !loop_fits(sample.record);
    // True only for an empty sample, since a distance of 1 fits in any other.
    if (impossible_loop && sample.record.loop_distance == 1) {
      problems.push_back(format("sample %zu has a loop of 1 byte in its %u stored bytes", i + 1,
                                sample.stored_length));
    } else if (impossible_loop) {
      problems.push_back(format("sample %zu has a loop of %u bytes in its %u stored bytes", i + 1,
                                sample.record.loop_distance, sample.stored_length));
    }
    // An even last index means an odd length: 8 stands for 9 bytes. Index 0 is left out because it
    // marks an empty sample.
    if (sample.record.last_index % 2 == 0 && sample.record.last_index != 0) {
      problems.push_back(
          format("sample %zu has an odd stored length, %u", i + 1, sample.stored_length));
    }
    // Stored lengths and loop starts are whole words, so their distance is
    // even, with the loop flag or without.
    if (sample.record.loop_distance % 2 != 0 && !impossible_loop) {
      problems.push_back(
          format("sample %zu has an odd loop distance, %u", i + 1, sample.record.loop_distance));
    }
  }
  // Looks at all 128 entries, so a pattern named only behind the song's end still counts.
  if (const std::uint8_t named = *std::max_element(orders.begin(), orders.end()); named < highest) {
    problems.push_back(format("highest pattern %d is named by no order entry, which name up to %d",
                              highest, named));
  }
  CellCount alignment;
  for (const QuarvelSample& sample : module.samples) {
    const std::size_t end = std::min<std::size_t>(bytes.size(), sample.offset);
    for (std::size_t at = sample.offset - sample.alignment; at < end; ++at) {
      if (bytes[at] != 0) {
        alignment.first = alignment.count == 0 ? at : alignment.first;
        ++alignment.count;
      }
    }
  }
  if (alignment.count == 1) {
    problems.push_back(format("1 alignment byte is not zero, at offset %zu", alignment.first));
  } else if (alignment.count != 0) {
    problems.push_back(format("%zu alignment bytes are not zero, the first at offset %zu",
                              alignment.count, alignment.first));
  }
  const std::size_t patterns_end =
      std::min<std::size_t>(bytes.size(), sample_block_offset(highest));
  const CellCount notes = count_cells_above(bytes, patterns_end, kCellNoteOffset, kNoteCount);
  if (notes.count == 1) {
    problems.push_back(format("1 note number above 36, at offset %zu", notes.first));
  } else if (notes.count != 0) {
    problems.push_back(
        format("%zu note numbers above 36, the first at offset %zu", notes.count, notes.first));
  }
  const CellCount effects =
      count_cells_above(bytes, patterns_end, kCellEffectOffset, kHighestEffect);
  // The count gives the cell's offset, and the effect byte lies 2 further on; notes need no such
  // step, as they come first in the cell.
  const std::size_t first_effect = effects.first + kCellEffectOffset;
  if (effects.count == 1) {
    problems.push_back(format("1 effect number above 15, at offset %zu", first_effect));
  } else if (effects.count != 0) {
    problems.push_back(format("%zu effect numbers above 15, the first at offset %zu", effects.count,
                              first_effect));
  }
  return problems;
}

// Works from the decoded header alone. A song length above 128 is left to check_quarvel_front.
std::vector<std::string> check_quarvel_values(const QuarvelModule& module) {
  std::vector<std::string> problems;
  if (module.song.song_length == 0) {
    problems.emplace_back("song length 0 names no position to play");
  }
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const SampleRecord& record = module.samples[i].record;
    if (record.finetune > kHighestFinetune) {
      problems.push_back(format("sample %zu has finetune %u; players use only values 0 to 15",
                                i + 1, record.finetune));
    }
    if (record.volume > kHighestVolume) {
      problems.push_back(format("sample %zu has volume %u; players use only values 0 to 64", i + 1,
                                record.volume));
    }
  }
  return problems;
}

}  // namespace qvl
