// Writes the 448-byte target header in three pieces, in file order.
#pragma once

#include <cstdint>

#include "io/output_stream.h"
#include "source_module/source_header.h"
#include "target_module/placement.h"

namespace qvl {

// The fields of one sample record, as the target stores them.
struct SampleRecord {
  std::uint16_t start_paragraph = 0;
  std::uint16_t last_index = 0;
  std::uint8_t volume = 0;
  std::uint8_t finetune = 0;
  std::uint16_t loop_distance = 0;
  std::uint16_t loop_flag = 0;
};

SampleRecord make_sample_record(const SampleHeader& sample, const SamplePlacement& placement);

// Bytes 0 to 309: the sample table.
void write_sample_table(OutputStream& output, const SourceHeader& header,
                        const SamplePlacements& placements);

// Bytes 310 and 311: song length and highest pattern number.
void write_song_info(OutputStream& output, const SourceHeader& header);

// Bytes 312 to 447: the order table, then its first 8 entries again.
void write_order_block(OutputStream& output, const SourceHeader& header);

}  // namespace qvl
