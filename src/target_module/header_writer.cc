#include "target_module/header_writer.h"

#include <span>

#include "target_module/target_layout.h"

namespace qvl {

SampleRecord make_sample_record(const SampleHeader& sample, const SamplePlacement& placement) {
  const std::uint32_t stored = placement.stored_length;
  SampleRecord record;
  record.start_paragraph = placement.start_paragraph;
  record.last_index = static_cast<std::uint16_t>(stored == 0 ? 0 : stored - 1);
  record.volume = sample.volume;
  record.finetune = sample.finetune;
  // Stored bytes run last byte first, so the loop is the first
  // loop-distance bytes of the sample's data in the target.
  record.loop_distance = static_cast<std::uint16_t>(stored - sample.loop_start);
  // A sample cut short before its loop starts has no loop left to play.
  record.loop_flag = sample.loop_length > 2 && sample.loop_start < stored ? 1 : 0;
  return record;
}

void write_sample_table(OutputStream& output, const SourceHeader& header,
                        const SamplePlacements& placements) {
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    const SampleRecord record = make_sample_record(header.samples[i], placements[i]);
    write_le16(output, record.start_paragraph);
    write_le16(output, record.last_index);
    output.write_byte(record.volume);
    output.write_byte(record.finetune);
    write_le16(output, record.loop_distance);
    write_le16(output, record.loop_flag);
  }
}

void write_song_info(OutputStream& output, const SourceHeader& header) {
  output.write_byte(song_positions(header));
  output.write_byte(header.highest_pattern);
}

void write_order_block(OutputStream& output, const SourceHeader& header) {
  output.write(header.orders);
  output.write(std::span(header.orders).first(kOrderFillerSize));
}

}  // namespace qvl
