// Packers and trackers that kept the front of a ProTracker module: the
// 20-byte title, 31 sample records of 30 bytes, the song length, a byte and
// the 128-entry order table, at the places a module has them, and changed
// what follows (the mark, the patterns' cells). Reading that front, with
// the tests that every such format makes of it.
#pragma once

#include <cstdint>
#include <span>

#include "protracker/header.h"

namespace qvl {

// The title, the samples, the song length, the byte behind it and the
// order table of the first 1080 bytes, as a module stores them. The
// signature is left empty. front must hold kSignatureOffset bytes.
void decode_module_front(std::span<const std::uint8_t> front, SourceHeader& header);

// Whether a sample's fields hold what a tracker gives them: a finetune up
// to 15, a volume up to 64, and a loop inside the sample (the loop of a
// sample without bytes is ProTracker's "none").
bool is_plausible_module_sample(const SampleHeader& sample);

// Whether the song length is 1 to last_length and every order entry below
// pattern_limit, those behind the song length 0, as these formats write
// them.
bool is_plausible_order_table(const SourceHeader& header, std::uint8_t last_length,
                              unsigned pattern_limit);

// Whether the sample records hold any bytes at all: a song without samples
// is not one.
bool has_sample_data(const SourceHeader& header);

}  // namespace qvl
