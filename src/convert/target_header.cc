#include "convert/target_header.h"

namespace qvl {

SampleRecord make_sample_record(const SampleHeader& sample, const SamplePlacement& placement) {
  const std::uint32_t stored = placement.stored_length;
  SampleRecord record;
  record.start_paragraph = placement.start_paragraph;
  record.last_index = last_index_of(stored);
  record.volume = sample.volume;
  record.finetune = sample.finetune;
  record.loop_distance = loop_distance_of(stored, sample.loop_start);
  // A sample cut short before its loop starts has no loop left to play.
  record.loop_flag = has_loop(sample) && sample.loop_start < stored ? 1 : 0;
  return record;
}

void write_sample_table(OutputStream& output, const SourceHeader& header,
                        const SamplePlacements& placements) {
  const std::span<std::uint8_t> table = output.room(kSampleTableSize);
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    encode_sample_record(make_sample_record(header.samples[i], placements[i]),
                         table.subspan(i * kSampleRecordSize).first<kSampleRecordSize>());
  }
  output.commit(kSampleTableSize);
}

void write_song_info(OutputStream& output, const SourceHeader& header) {
  encode_song_info({played_positions(header.song_length), header.highest_pattern},
                   output.room(kSongInfoSize).first<kSongInfoSize>());
  output.commit(kSongInfoSize);
}

void write_order_block(OutputStream& output, const SourceHeader& header) {
  encode_order_block(header.orders, output.room(kOrderBlockSize).first<kOrderBlockSize>());
  output.commit(kOrderBlockSize);
}

}  // namespace qvl
