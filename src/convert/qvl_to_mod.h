// Rebuilds a 31-sample "M.K." ProTracker module from a Quarvel module: note
// numbers become their table periods again, sample bytes run first byte
// first and signed, lengths and loops become words.
//
// What a Quarvel module does not keep gets a neutral value: an empty title
// and empty sample names, restart byte 127, and for a sample without a loop a
// loop length of one word. A sample's bytes behind its loop's end were never
// stored; the module gets the stored bytes only. Periods that were not on
// the note table come back as the table period of their note.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quarvel/module.h"

namespace qvl {

// The ProTracker module given back from a Quarvel module, and what had to
// be repaired on the way. (Not packers/' RebuiltModule, which a module
// packer's song is rebuilt into.)
struct ModuleFromQuarvel {
  std::vector<std::uint8_t> bytes;
  std::size_t bad_notes = 0;      // note numbers above 36, written as no note
  std::size_t bad_effects = 0;    // effect numbers above 15, written as no effect
  std::size_t missing_bytes = 0;  // pattern or sample bytes behind the file's end, zero
};

// qvl is the whole Quarvel file, module what read_quarvel_module made of it.
ModuleFromQuarvel rebuild_protracker_module(std::span<const std::uint8_t> qvl,
                                        const QuarvelModule& module);

// Writes one sample's stored bytes into out (room for its stored length) as
// a ProTracker module holds them: signed, first byte first. Bytes that lie
// behind the end of qvl are left as out had them; returns how many.
std::size_t rebuild_sample_bytes(std::span<const std::uint8_t> qvl, const QuarvelSample& sample,
                                 std::uint8_t* out);

}  // namespace qvl
