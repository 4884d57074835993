// Writers of the layouts of trackers and packers that kept most of a
// ProTracker module's shape (UNIC Tracker, Images Music System,
// Soundtracker 2.6 and Ice Tracker, Wanton Packer, Eureka Packer, Module
// Protector, FC-M Packer, ChipTracker, SKYT Packer, Novotrade Packer, Zen
// Packer, Heatseeker, Titanics Player), for the tests and the fuzzer's
// seeds. Each takes a plain 31-sample, 4-channel
// module (as build_module makes one) and stores its song as that format
// does, from the format's layout as the public notes give it.
//
// What a format cannot hold is the caller's to avoid: UNIC's and Images
// Music System's notes are table notes only, Images Music System has no
// finetunes and breaks to row 0 only, UNIC keeps even loop starts only.
#pragma once

#include "module_packers.h"

namespace qvl::build {

// The four bytes UNIC Tracker 1 writes where a module's signature stands,
// if any.
enum class UnicMark { protracker, unic, zeros, none };

Bytes pack_unic_tracker(const Bytes& module, UnicMark mark);
Bytes pack_unic_tracker_2(const Bytes& module);
Bytes pack_images_music_system(const Bytes& module);
Bytes pack_soundtracker_26(const Bytes& module);
Bytes pack_ice_tracker(const Bytes& module);
Bytes pack_wanton_packer(const Bytes& module);
Bytes pack_eureka_packer(const Bytes& module);
// With the mark "TRK1" or without it.
Bytes pack_module_protector(const Bytes& module, bool marked);
Bytes pack_fc_m_packer(const Bytes& module);
Bytes pack_chiptracker(const Bytes& module);
Bytes pack_skyt_packer(const Bytes& module);
// Novotrade keeps no finetunes.
Bytes pack_novotrade_packer(const Bytes& module);
Bytes pack_zen_packer(const Bytes& module);
Bytes pack_heatseeker(const Bytes& module);
// Titanics Player keeps samples 1 to 15 only, without finetunes.
Bytes pack_titanics_player(const Bytes& module);

}  // namespace qvl::build
