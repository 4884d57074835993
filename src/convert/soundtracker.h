// What a 15-sample module means, said in what a Quarvel module keeps: its
// effects in ProTracker's numbers, and its looping samples as they are heard.
#pragma once

#include <cstdint>
#include <span>

#include "protracker/header.h"
#include "protracker/soundtracker.h"

namespace qvl {

// Rewrites the effect and parameter of converted cells (note, sample, effect,
// parameter) from the module's dialect into ProTracker's numbers.
void translate_effects(std::span<std::uint8_t> target_cells, SoundtrackerDialect dialect);

// A looping sample is played from its loop start on, so the bytes before it
// are never heard: they become unheard bytes, read and dropped, and the loop
// starts the kept sample. A loop ends with its sample at the latest; one
// that starts behind the sample's end, and one of 2 to 4 words at the start
// of a longer sample, are none. A sample without a loop keeps its loop
// start in whole words.
void keep_heard_loops(SourceHeader& header);

}  // namespace qvl
