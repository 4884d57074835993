// Writers of the layouts of trackers and packers that kept most of a
// ProTracker module's shape (UNIC Tracker, Images Music System,
// Soundtracker 2.6 and Ice Tracker, Wanton Packer, Eureka Packer, Module
// Protector, FC-M Packer, ChipTracker, SKYT Packer, Novotrade Packer, Zen
// Packer, Heatseeker, Titanics Player, Digital Illusions), for the tests
// and the fuzzer's seeds. Each takes a plain 31-sample, 4-channel
// module (as build_module makes one) and stores its song as that format
// does, from the format's layout as the public notes give it.
//
// What a format cannot hold is the caller's to avoid: UNIC's and Images
// Music System's notes are table notes only, Images Music System has no
// finetunes and breaks to row 0 only, UNIC keeps even loop starts only.
#pragma once

#include <span>

#include "module_packers.h"
#include "module_parts.h"

namespace qvl::build {

// The four bytes UNIC Tracker 1 writes where a module's signature stands,
// if any.
enum class UnicMark { protracker, unic, zeros, none };

Bytes pack_unic_tracker(std::span<const std::uint8_t> module, UnicMark mark);
Bytes pack_unic_tracker_2(std::span<const std::uint8_t> module);
Bytes pack_images_music_system(std::span<const std::uint8_t> module);
Bytes pack_soundtracker_26(std::span<const std::uint8_t> module);
Bytes pack_ice_tracker(std::span<const std::uint8_t> module);
Bytes pack_wanton_packer(std::span<const std::uint8_t> module);
Bytes pack_eureka_packer(std::span<const std::uint8_t> module);
// With the mark "TRK1" or without it.
Bytes pack_module_protector(std::span<const std::uint8_t> module, bool marked);
Bytes pack_fc_m_packer(std::span<const std::uint8_t> module);
Bytes pack_chiptracker(std::span<const std::uint8_t> module);
Bytes pack_skyt_packer(std::span<const std::uint8_t> module);
// Novotrade keeps no finetunes.
Bytes pack_novotrade_packer(std::span<const std::uint8_t> module);
Bytes pack_zen_packer(std::span<const std::uint8_t> module);
Bytes pack_heatseeker(std::span<const std::uint8_t> module);
// Titanics Player keeps samples 1 to 15 only, without finetunes.
Bytes pack_titanics_player(std::span<const std::uint8_t> module);
Bytes pack_digital_illusions(std::span<const std::uint8_t> module);

// The layouts above (UNIC under each mark, Module Protector with and
// without its own) by a short name, for the tools that use each in turn.
std::span<const NamedModulePacker> tracker_layouts();

}  // namespace qvl::build
