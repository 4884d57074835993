#include "source_module/module_writer.h"

#include <algorithm>

#include "io/byte_order.h"
#include "target_module/patterns.h"
#include "target_module/placement.h"
#include "target_module/samples.h"
#include "target_module/target_layout.h"

namespace qvl {
namespace {

constexpr std::uint8_t kRestartByte = 127;
constexpr std::uint16_t kNoLoopWords = 1;

void put_be16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  std::uint8_t word[2];
  encode_be16(word, value);
  out.insert(out.end(), word, word + 2);
}

// Byte at offset of target, or `fill` (and counted) behind its end.
std::uint8_t byte_at(std::span<const std::uint8_t> target, std::size_t offset, std::uint8_t fill,
                     std::size_t& missing) {
  if (offset < target.size()) {
    return target[offset];
  }
  ++missing;
  return fill;
}

}  // namespace

RebuiltModule rebuild_source_module(std::span<const std::uint8_t> target,
                                    const TargetModule& module) {
  RebuiltModule rebuilt;
  std::vector<std::uint8_t>& out = rebuilt.bytes;
  out.assign(kTitleSize, 0);
  for (const TargetSample& sample : module.samples) {
    out.insert(out.end(), kSampleNameSize, 0);
    const std::uint32_t stored = sample.stored_length;
    put_be16(out, static_cast<std::uint16_t>(stored / 2));
    out.push_back(sample.record.finetune);
    out.push_back(sample.record.volume);
    // The loop distance is stored length - loop start, for a looping sample
    // and any other alike.
    const auto loop_start = static_cast<std::uint16_t>(stored - sample.record.loop_distance);
    put_be16(out, static_cast<std::uint16_t>(loop_start / 2));
    // A loop of one word reads as no loop; a sample cut to 65534 bytes can
    // keep one that short, and two words bring its flag back all the same.
    const auto loop_words = static_cast<std::uint16_t>(sample.record.loop_distance / 2);
    put_be16(out, sample.record.loop_flag == 1 ? std::max<std::uint16_t>(loop_words, 2)
                                               : kNoLoopWords);
  }
  out.push_back(module.song_length);
  out.push_back(kRestartByte);
  out.insert(out.end(), module.orders.begin(), module.orders.end());
  for (const char mark : {'M', '.', 'K', '.'}) {
    out.push_back(static_cast<std::uint8_t>(mark));
  }

  const std::size_t cells = kCellsPerPattern * (module.highest_pattern + 1U);
  for (std::size_t cell = 0; cell < cells; ++cell) {
    const std::size_t at = kTargetHeaderSize + cell * kCellSize;
    std::uint8_t note = byte_at(target, at, 0, rebuilt.missing_bytes);
    const std::uint8_t sample = byte_at(target, at + 1, 0, rebuilt.missing_bytes);
    const std::uint8_t effect = byte_at(target, at + 2, 0, rebuilt.missing_bytes);
    const std::uint8_t parameter = byte_at(target, at + 3, 0, rebuilt.missing_bytes);
    if (note > kNoteCount) {
      ++rebuilt.bad_notes;
      note = 0;
    }
    const std::uint16_t period = note == 0 ? 0 : PeriodTable[note - 1];
    out.push_back(static_cast<std::uint8_t>((sample & 0xF0) | (period >> 8)));
    out.push_back(static_cast<std::uint8_t>(period & 0xFF));
    out.push_back(static_cast<std::uint8_t>(((sample & 0x0F) << 4) | (effect & 0x0F)));
    out.push_back(parameter);
  }

  for (const TargetSample& sample : module.samples) {
    for (std::uint32_t k = 0; k < sample.stored_length; ++k) {
      // The target holds the sample last byte first and unsigned; silence
      // stands in for bytes behind the file's end.
      const std::size_t at = sample.offset + sample.stored_length - 1 - k;
      out.push_back(to_unsigned_sample(byte_at(target, at, 0x80, rebuilt.missing_bytes)));
    }
  }
  return rebuilt;
}

}  // namespace qvl
