// Writers of the layouts of StarTrekker Packer, Fuzzac Packer, Fuchs
// Tracker, XANN Packer and Game Music Creator, for the tests and the
// fuzzer's seeds. Each takes a plain 31-sample, 4-channel module (as
// build_module makes one) and stores its song as that format does, from
// the format's layout as the public notes give it.
#pragma once

#include <span>

#include "module_packers.h"
#include "module_parts.h"

namespace qvl::build {

// Only the patterns the song plays are stored, in the order of their
// numbers. Pattern data shorter than the 788 bytes that xmp asks of it is
// filled up with empty cells that no position points at.
Bytes pack_startrekker_packer(std::span<const std::uint8_t> module);

// For songs of at most 255 distinct tracks.
Bytes pack_fuzzac_packer(std::span<const std::uint8_t> module);

// For songs of 16 samples without finetunes, whose loops run to their
// samples' ends and start behind their first bytes, of up to 40 positions.
Bytes pack_fuchs_tracker(std::span<const std::uint8_t> module);

// For songs whose periods are all of the note table and whose effects are
// among those its codes hold (no 7, 8, E3 to E8, EC, EF, no 5 sliding the
// volume up, no slide with both nibbles, no E00).
Bytes pack_xann_packer(std::span<const std::uint8_t> module);

// For songs of 15 samples without finetunes, whose loops run to their
// samples' ends, of up to 100 positions, with effects 0, 1, 2, B, C (up to
// 64), D, E00, E01 and F only.
Bytes pack_game_music_creator(std::span<const std::uint8_t> module);

// The layouts above by a short name, for the tools that use each in turn.
std::span<const NamedModulePacker> extra_layouts();

}  // namespace qvl::build
