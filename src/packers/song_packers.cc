// The table of the module packers' layouts: one row a layout, each defined
// in the layout's own file.
#include "packers/song_packer.h"

#if defined(QVL_DOS)
#include "packers/song_helpers.h"
#endif

namespace qvl {
namespace packed {

extern const SongPacker kAc1dPacker, kChipTracker, kDigitalIllusions, kEurekaPacker, kFcmPacker,
    kFuchsTracker, kFuzzacPacker, kGameMusicCreator, kHeatseeker, kHornetPacker, kIceTracker,
    kImagesMusicSystem, kKefrensSoundMachine, kMagneticFieldsPacker, kModuleProtector,
    kNoisePacker1, kNoisePacker2, kNoisePacker3, kNoiseRunner, kNovotradePacker, kPhaPacker,
    kProPacker10, kProPacker21, kProPacker30, kProRunner1, kProRunner2, kPromizer10c, kPromizer18a,
    kPromizer20, kPromizer40, kSkytPacker, kSlamtilt, kSoundtracker26, kStarTrekkerPacker,
    kTheDarkDemon, kThePlayer40a, kThePlayer40b, kThePlayer41a, kThePlayer50a, kThePlayer60a,
    kThePlayer61a, kTitanicsPlayer, kTrackerPacker1, kTrackerPacker2, kTrackerPacker3,
    kUnicTracker, kUnicTracker2, kUnicTrackerUnderProTrackersMark, kUnmarkedModuleProtector,
    kWantonPacker, kXannPacker, kZenPacker;

}  // namespace packed

namespace {

using namespace packed;

// In the order they are tried within each mark's step: the stricter tests
// first. Formats with a tag of their own come first (Tracker Packer 2's tag
// begins with version 1's), then those without, as another player tries
// them: NoisePacker 2 is the stricter reading of version 1.
constexpr const SongPacker* kSongPackerTable[] = {
    &kHornetPacker,
    &kSoundtracker26,
    &kIceTracker,
    &kWantonPacker,
    &kModuleProtector,
    &kFcmPacker,
    &kChipTracker,
    &kSkytPacker,
    &kNovotradePacker,
    &kFuzzacPacker,
    &kSlamtilt,
    &kPromizer40,
    // Two bytes of a mark behind the song length, and a header that reads.
    &kAc1dPacker,
    // A module's header whose tables decide as a mark would: Images Music
    // System's says where the samples start, Eureka Packer's where each
    // track does, and UNIC's size is no plain module's (or it carries the
    // mark "UNIC").
    &kImagesMusicSystem,
    &kEurekaPacker,
    &kUnicTracker,
    // Marked by the replay routine the song is saved with.
    &kPromizer18a,
    &kPromizer10c,
    &kPromizer20,
    &kProRunner1,
    &kProRunner2,
    &kTrackerPacker3,
    &kTrackerPacker2,
    &kTrackerPacker1,
    // Each told by its mark alone.
    &kThePlayer40a,
    &kThePlayer40b,
    &kThePlayer41a,
    // The count of patterns three times over, as words where ProPacker's
    // and Heatseeker's tables start, and tracks that read.
    &kMagneticFieldsPacker,
    // Two letters of a mark, and a list of positions ended by 0xFF.
    &kKefrensSoundMachine,
    // Samples at 960, the first one's offset saying so, and every
    // position's pattern behind them.
    &kPhaPacker,
    // The order table first, then 31 records that name their samples by
    // address, and a first pattern that reads.
    &kTheDarkDemon,
    // A title, then records, an order list's size and a zero word, and
    // pattern offsets that stop where the list does.
    &kStarTrekkerPacker,
    // "SONG" at 192 behind 16 samples' lengths, volumes and loop starts
    // and 40 positions, and a pattern size of whole patterns.
    &kFuchsTracker,
    // Pattern offsets 1084 + 1024 n up to the last position and 0 behind
    // it, records that read, and a first pattern of its cells.
    &kXannPacker,
    // 15 records, a song length up to 100, 100 pattern offsets of whole
    // patterns, and patterns of 15 samples' cells; the loosest, so last
    // among these.
    &kGameMusicCreator,
    // ProPacker's three share a header; the two that index a table of
    // cells are told by that table's size, which 1.0's tracks rarely fit.
    &kProPacker21,
    &kProPacker30,
    &kProPacker10,
    // ProPacker's records and song length, then an order table and plain
    // patterns, as long as the file.
    &kUnmarkedModuleProtector,
    // 5.0A's order list holds even numbers only, and each version's tracks
    // read as no other's.
    &kThePlayer50a,
    &kThePlayer60a,
    &kThePlayer61a,
    &kNoisePacker2,
    &kNoisePacker1,
    &kNoisePacker3,
    // The list of positions' addresses that the first longword names, and
    // the sample records' addresses behind it.
    &kZenPacker,
    // ProPacker's records, 127 behind the song length, an order table and
    // tracks that read to their ends.
    &kHeatseeker,
    // 15 sample records with addresses, and a list of pattern addresses
    // ended by 0xFFFF whose patterns read.
    &kTitanicsPlayer,
    // Three offsets in order, the order list ended by 0xFF right in front
    // of the patterns, and patterns that read.
    &kDigitalIllusions,
    // UNIC 2 has no title, and its records start the file.
    &kUnicTracker2,
    // ProTracker's own mark, over sample records and cells of its own.
    &kNoiseRunner,
    // ProTracker's mark over 3-byte cells, in a file too short for a plain
    // module of its header.
    &kUnicTrackerUnderProTrackersMark,
};
#if defined(QVL_DOS)
// What each build leaves out: an MS-DOS program's code must fit in one
// 64 KiB segment, so each holds the layouts of one mark at most, and
// finds the others through the helper programs that hold them
// (song_helpers.h). It knows every row by its name and mark, which the
// build machine's table gives (tools/dos_layout_rows.cc): the rows it does
// not hold are not linked. No constant span of them: 16-bit code would
// load it from above the first 64 KiB, which it reaches with 16-bit
// addresses only.
constexpr SongPacker kKnownRows[] = {
#include "packers/layout_rows.inc"
};
constexpr auto kAskedRows = asked_rows(kKnownRows);
constexpr auto kSongPackers = rows_held_here(kSongPackerTable, kAskedRows);
#else
constexpr std::span<const SongPacker* const> kSongPackers{kSongPackerTable};
#endif

template <typename Wanted>
const SongPacker* find_among(std::span<const std::uint8_t> front, std::uint64_t file_size,
                             Wanted wanted) {
  if (file_size > kLargestPackedSongSize) {
    return nullptr;
  }
#if defined(QVL_DOS)
  return find_held_or_asked(kSongPackers, front, file_size, wanted);
#else
  for (const SongPacker* packer : kSongPackers) {
    if (wanted(*packer) && packer->matches(front, file_size)) {
      return packer;
    }
  }
  return nullptr;
#endif
}

}  // namespace

std::span<const SongPacker* const> song_packers() { return kSongPackers; }

const SongPacker* find_song_packer(std::span<const std::uint8_t> front, std::uint64_t file_size) {
  return find_among(front, file_size, [](const SongPacker&) { return true; });
}

const SongPacker* find_song_packer(std::span<const std::uint8_t> front, std::uint64_t file_size,
                                   PackerMark mark) {
  return find_among(front, file_size,
                    [mark](const SongPacker& packer) { return packer.mark == mark; });
}

}  // namespace qvl
