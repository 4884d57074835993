// Writes the 448-byte target header in three pieces, in file order.
#pragma once

#include "convert/placement.h"
#include "io/output_stream.h"
#include "protracker/header.h"
#include "quarvel/header.h"

namespace qvl {

SampleRecord make_sample_record(const SampleHeader& sample, const SamplePlacement& placement);

// Bytes 0 to 309: the sample table.
void write_sample_table(OutputStream& output, const SourceHeader& header,
                        const SamplePlacements& placements);

// Bytes 310 and 311: song length and highest pattern number.
void write_song_info(OutputStream& output, const SourceHeader& header);

// Bytes 312 to 447: the order table, then its first 8 entries again.
void write_order_block(OutputStream& output, const SourceHeader& header);

}  // namespace qvl
