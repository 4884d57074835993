#include "convert/qvl_to_mod.h"

#include <algorithm>

#include "convert/samples.h"
#include "protracker/cell.h"
#include "protracker/header.h"
#include "protracker/periods.h"
#include "quarvel/layout.h"

namespace qvl {
namespace {

constexpr std::uint8_t kRestartByte = 127;
constexpr std::uint32_t kNoLoopBytes = 2;  // ProTracker's "no loop" of one word
constexpr std::uint32_t kShortestLoopBytes = 4;

// Byte at offset of qvl, or `fill` (and counted) behind its end.
std::uint8_t byte_at(std::span<const std::uint8_t> qvl, std::size_t offset, std::uint8_t fill,
                     std::size_t& missing) {
  if (offset < qvl.size()) {
    return qvl[offset];
  }
  ++missing;
  return fill;
}

// ProTracker lengths count words, so a damaged module's odd stored length
// gets one byte of silence behind its bytes: every stored byte is kept, and
// the next sample starts where the length word says.
std::uint32_t rebuilt_length(const QuarvelSample& sample) {
  return sample.stored_length + sample.stored_length % 2;
}

// Patterns above every order entry never play, and a module holding them
// would be read as holding fewer, its sample bytes shifted: they are left
// out.
std::uint8_t rebuilt_highest_pattern(const SourceHeader& header, const QuarvelModule& module) {
  return std::min(module.song.highest_pattern, find_highest_stored_pattern(header.orders));
}

SourceHeader rebuilt_header(const QuarvelModule& module) {
  SourceHeader header;
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const QuarvelSample& from = module.samples[i];
    SampleHeader& sample = header.samples[i];
    sample.length = rebuilt_length(from);
    sample.finetune = from.record.finetune;
    sample.volume = from.record.volume;
    // The loop distance gives the loop start for a looping sample and any
    // other alike.
    sample.loop_start = loop_start_of(from.record);
    sample.loop_length = kNoLoopBytes;
    if (from.record.loop_flag == 1 && loop_fits(from.record)) {
      // A loop of one word reads as no loop; a sample cut to 65534 bytes can
      // keep one that short, and two words bring its flag back all the same.
      sample.loop_length = std::max<std::uint32_t>(from.record.loop_distance, kShortestLoopBytes);
    } else if (from.record.loop_flag == 1) {
      // A loop that does not fit its sample: one longer than the sample loops
      // all of it, where it has enough bytes for a loop; any other is dropped.
      sample.loop_start = 0;
      if (from.record.loop_distance != 0 && from.stored_length >= kShortestLoopBytes) {
        sample.loop_length = from.stored_length;
      }
    }
  }
  header.song_length = module.song.song_length;
  header.restart = kRestartByte;
  header.orders = orders_within_patterns(module);
  header.signature = {'M', '.', 'K', '.'};
  return header;
}

}  // namespace

ModuleFromQuarvel rebuild_protracker_module(std::span<const std::uint8_t> qvl,
                                        const QuarvelModule& module) {
  ModuleFromQuarvel rebuilt;
  const SourceHeader header = rebuilt_header(module);
  const std::size_t cells = kCellsPerPattern * (rebuilt_highest_pattern(header, module) + 1U);
  std::size_t size = kSourceHeaderSize + cells * kCellSize;
  for (const QuarvelSample& sample : module.samples) {
    size += rebuilt_length(sample);
  }
  // Zero is silence, for sample bytes behind the file's end and the byte
  // that evens an odd length.
  std::vector<std::uint8_t>& out = rebuilt.bytes;
  out.resize(size);
  encode_source_header(header, std::span(out).first<kSourceHeaderSize>());

  std::size_t to = kSourceHeaderSize;
  for (std::size_t cell = 0; cell < cells; ++cell) {
    const std::size_t at = kTargetHeaderSize + cell * kCellSize;
    std::uint8_t note = byte_at(qvl, at + kCellNoteOffset, 0, rebuilt.missing_bytes);
    const std::uint8_t sample = byte_at(qvl, at + kCellSampleOffset, 0, rebuilt.missing_bytes);
    std::uint8_t effect = byte_at(qvl, at + kCellEffectOffset, 0, rebuilt.missing_bytes);
    std::uint8_t parameter = byte_at(qvl, at + kCellParameterOffset, 0, rebuilt.missing_bytes);
    if (note > kNoteCount) {
      ++rebuilt.bad_notes;
      note = 0;
    }
    if (effect > kHighestEffect) {
      // Effect 0 with a parameter is an arpeggio; no effect has neither.
      ++rebuilt.bad_effects;
      effect = 0;
      parameter = 0;
    }
    const CellBytes bytes =
        encode_cell(note == 0 ? 0 : note_period(note), sample, effect, parameter);
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(to));
    to += kCellSize;
  }

  for (const QuarvelSample& sample : module.samples) {
    rebuilt.missing_bytes += rebuild_sample_bytes(qvl, sample, out.data() + to);
    to += rebuilt_length(sample);
  }
  return rebuilt;
}

std::size_t rebuild_sample_bytes(std::span<const std::uint8_t> qvl, const QuarvelSample& sample,
                                 std::uint8_t* out) {
  // The file holds the sample last byte first and unsigned, so the bytes
  // behind the file's end are the first of the sample's.
  const std::size_t end = sample.offset + sample.stored_length;
  const std::size_t held_end = std::min(end, qvl.size());
  const std::size_t held = held_end > sample.offset ? held_end - sample.offset : 0;
  const std::size_t missing = sample.stored_length - held;
  store_reversed_unsigned(qvl.data() + held_end - held, held, out + missing);
  return missing;
}

}  // namespace qvl
