// The module packers' layouts in the DOS build. A DOS program's code must
// fit in one 64 KiB segment, which the layouts alone outgrow and which
// qvlconv.exe nearly fills without them: qvlconv.exe holds none of
// them, and knows each row of the table by its name and mark alone. Three
// helper programs hold the layouts of one mark each (QVL_DOS_LAYOUT_MARK),
// split as the recognition step tries them: QVLSONG1.EXE those under
// ProTracker's mark, tried on a file with a known signature whose cells are
// no notes;
// QVLSONG2.EXE those under a mark of their own, tried before the
// evidence; QVLSONG3.EXE those told by their structure, tried once a plain
// module is ruled out. qvlconv.exe (QVL_DOS_ASKS_SONG_HELPERS) asks the
// helper of a mark, once for all of its layouts, which of them a file is
// in, and has it rebuild the song; the helper is run as a child and waited
// for, its input and output temporary files (io/helper_process.h).
//
// The helper's command line; its input, count bytes, on standard input:
//   FIND size count     the first bytes of a file of size bytes (as the
//                       recognition step holds them): status 0 and the
//                       number of the first row of its mark that the file
//                       is in, or status 1 for none
//   REBUILD size count  the whole file: status 0 and the module that the
//                       first row of its mark that the file is in rebuilds
//                       (the one FIND named: a layout's test decides alike
//                       on the first bytes and on all of them), or status 1
//                       when the song is damaged
//   APART size count    the whole file of a song that REBUILD found
//                       damaged: status 0 when that row reads it as a song
//                       that keeps its samples in a sample file (holds
//                       none of them), else 1
//   SAMPLES size count  the song's whole file, size bytes, and its sample
//                       file behind it: status 0 and the module that row
//                       rebuilds from both, or 1 when they are damaged
// Any other status is a failure, which ends qvlconv's run (status 3) as a
// want of memory does: without the helper's answer the file can't be told.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "packers/song_packer.h"

namespace qvl {

// Whether this program holds the layouts of mark.
constexpr bool holds_layouts_of(PackerMark mark) {
#if defined(QVL_DOS_LAYOUT_MARK)
  return mark == PackerMark::QVL_DOS_LAYOUT_MARK;
#else
  static_cast<void>(mark);
  return false;
#endif
}

enum class SongHelperStatus {
  answered = 0,
  none = 1,  // FIND: no row of its mark; REBUILD: the song is damaged
  usage = 2,
  // The DOS runtime's own (not enough memory, a fault): its words are what
  // it wrote.
  cannot_run = 3,
  read_failed = 4,
  write_failed = 5,
};

inline constexpr const char* kFindRequest = "FIND";
inline constexpr const char* kRebuildRequest = "REBUILD";
inline constexpr const char* kApartRequest = "APART";
inline constexpr const char* kSamplesRequest = "SAMPLES";

// The helper program that holds the layouts of a mark: its name, without
// ".exe".
struct SongHelper {
  PackerMark mark;
  const char* program;
};
inline constexpr SongHelper kSongHelpers[] = {
    {PackerMark::protracker, "qvlsong1"},
    {PackerMark::own, "qvlsong2"},
    {PackerMark::none, "qvlsong3"},
};

// Asks the helper of mark for the first row of that mark that a file of
// file_size bytes, whose first bytes are front, is in; kNoSongRow for none.
inline constexpr std::size_t kNoSongRow = static_cast<std::size_t>(-1);
std::size_t find_in_song_helper(std::span<const std::uint8_t> front, std::uint64_t file_size,
                                PackerMark mark);

// Has the helper of mark rebuild the song file, which is in a layout of
// that mark; false when it is damaged.
bool rebuild_in_song_helper(PackerMark mark, std::span<const std::uint8_t> file,
                            std::vector<std::uint8_t>& module);

// Asks the helper of mark whether the song file, which it found damaged,
// keeps its samples in a sample file; and has it rebuild the song from its
// file, song_size bytes, and the sample file behind it.
bool song_holds_no_samples_in_helper(PackerMark mark, std::span<const std::uint8_t> song);
bool rebuild_with_samples_in_helper(PackerMark mark, std::span<const std::uint8_t> song_and_samples,
                                    std::size_t song_size, std::vector<std::uint8_t>& module);

#if defined(QVL_DOS_ASKS_SONG_HELPERS)
template <PackerMark Mark>
bool rebuild_in_helper_of(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  return rebuild_in_song_helper(Mark, file, module);
}

template <PackerMark Mark>
bool holds_no_samples_in_helper_of(std::span<const std::uint8_t> song) {
  return song_holds_no_samples_in_helper(Mark, song);
}

template <PackerMark Mark>
bool rebuild_with_samples_in_helper_of(std::span<const std::uint8_t> song_and_samples,
                                       std::size_t song_size, std::vector<std::uint8_t>& module) {
  return rebuild_with_samples_in_helper(Mark, song_and_samples, song_size, module);
}

template <PackerMark Mark>
inline constexpr SampleFileReader kSampleFileInHelperOf{holds_no_samples_in_helper_of<Mark>,
                                                        rebuild_with_samples_in_helper_of<Mark>};
#endif

#if defined(QVL_DOS_ASKS_SONG_HELPERS)
// A row of mark asked of its helper.
template <PackerMark Mark>
constexpr void ask_helper_of(SongPacker& row) {
  row.rebuild = rebuild_in_helper_of<Mark>;
  if (row.sample_prefix != nullptr) {
    row.sample_file = &kSampleFileInHelperOf<Mark>;
  }
}
#endif

// The rows by name and mark alone (known, in the table's order, with the
// prefixes of a layout whose songs may keep their samples in a sample
// file), as a program knows the rows whose layouts it does not hold: no
// test of their own (find_held_or_asked asks for them) and, in
// qvlconv.exe, a rebuild through their helper.
template <std::size_t Count>
constexpr std::array<SongPacker, Count> asked_rows(const SongPacker (&known)[Count]) {
  std::array<SongPacker, Count> rows{};
  for (std::size_t i = 0; i < Count; ++i) {
    rows[i].name = known[i].name;
    rows[i].prefixes = known[i].prefixes;
    rows[i].mark = known[i].mark;
    rows[i].sample_prefix = known[i].sample_prefix;
#if defined(QVL_DOS_ASKS_SONG_HELPERS)
    switch (known[i].mark) {
      case PackerMark::none:
        ask_helper_of<PackerMark::none>(rows[i]);
        break;
      case PackerMark::own:
        ask_helper_of<PackerMark::own>(rows[i]);
        break;
      case PackerMark::protracker:
        ask_helper_of<PackerMark::protracker>(rows[i]);
        break;
    }
#endif
  }
  return rows;
}

// The table as this program holds it: the rows of the layouts it holds,
// and the others asked. Only the rows held are referred to, so the other
// layouts' code is not linked.
template <std::size_t Count>
constexpr std::array<const SongPacker*, Count> rows_held_here(
    const SongPacker* const (&table)[Count], const std::array<SongPacker, Count>& asked) {
  std::array<const SongPacker*, Count> rows{};
  for (std::size_t i = 0; i < Count; ++i) {
    rows[i] = holds_layouts_of(asked[i].mark) ? table[i] : &asked[i];
  }
  return rows;
}

// The first row that wanted accepts and the file is in: a held row by its
// own test; the rows of another mark by that mark's helper, asked once for
// all of them (qvlconv.exe; a helper program is asked only of its own).
template <typename Wanted>
const SongPacker* find_held_or_asked(std::span<const SongPacker* const> rows,
                                     std::span<const std::uint8_t> front, std::uint64_t file_size,
                                     Wanted wanted) {
  // What the helper of each of PackerMark's three marks answered.
  [[maybe_unused]] std::array<std::optional<std::size_t>, 3> asked;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const SongPacker& packer = *rows[row];
    if (!wanted(packer)) {
      continue;
    }
    if (packer.matches != nullptr) {
      if (packer.matches(front, file_size)) {
        return &packer;
      }
      continue;
    }
#if defined(QVL_DOS_ASKS_SONG_HELPERS)
    std::optional<std::size_t>& answer = asked[static_cast<std::size_t>(packer.mark)];
    if (!answer) {
      answer = find_in_song_helper(front, file_size, packer.mark);
    }
    if (*answer == row) {
      return &packer;
    }
#endif
  }
  return nullptr;
}

}  // namespace qvl
