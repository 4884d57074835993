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
// for, its input and output temporary files (io/helper_process.h). A
// fourth, QVLSONG4.EXE (QVL_DOS_SAMPLE_FILES), holds the layouts of songs
// that may keep their samples in a sample file beside them, and finds and
// reads that file (commands/sample_file.h), which qvlconv.exe has no room
// for: it is asked once a song of such a layout does not rebuild alone,
// and of a file that reads as no module, whose name may be a sample
// file's.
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
// QVLSONG4.EXE's, NAME the file's name as qvlconv.exe opened it:
//   SAMPLES size count NAME   the whole file of a song that REBUILD found
//                       damaged: status 0 and the module that the first row
//                       it holds that the song is in rebuilds from the song
//                       and its sample file, then the sample file's name as
//                       found and one byte, the name's length; status 1
//                       when they are damaged; status 6 and the words of
//                       the refusal when the sample file is not there, or
//                       can't be read, or is packed
//   WHOSE 0 0 NAME      a file that reads as no module: status 0 and the
//                       words that say whose samples it holds, when its
//                       name is a sample file's, else 1
// Any other status is a failure, which ends qvlconv's run (status 3) as a
// want of memory does: without the helper's answer the file can't be told.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "packers/song_packer.h"

namespace qvl {

// Whether this program holds the layout of a row (known by its mark and
// sample prefix).
constexpr bool holds_layout_of(const SongPacker& row) {
#if defined(QVL_DOS_SAMPLE_FILES)
  return row.mark == PackerMark::QVL_DOS_LAYOUT_MARK && row.sample_prefix != nullptr;
#elif defined(QVL_DOS_LAYOUT_MARK)
  return row.mark == PackerMark::QVL_DOS_LAYOUT_MARK;
#else
  static_cast<void>(row);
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
  refused = 6,  // SAMPLES: the run is refused, in the words written
};

inline constexpr const char* kFindRequest = "FIND";
inline constexpr const char* kRebuildRequest = "REBUILD";
inline constexpr const char* kSamplesRequest = "SAMPLES";
inline constexpr const char* kWhoseRequest = "WHOSE";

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
inline constexpr const char* kSampleFileHelper = "qvlsong4";

struct HelperRun;

// The answer of the helper program (without ".exe"): status 0 or 1 (6 too
// where refusing is one of its answers) and what it wrote; name, when not
// null, is the request's last argument. Else the run ends, as the file
// can't be told without it.
HelperRun ask_song_helper(const char* program, const char* request,
                          std::span<const std::uint8_t> input, std::uint64_t file_size,
                          std::size_t output_limit, const std::string* name = nullptr);

// Asks the helper of mark for the first row of that mark that a file of
// file_size bytes, whose first bytes are front, is in; kNoSongRow for none.
inline constexpr std::size_t kNoSongRow = static_cast<std::size_t>(-1);
std::size_t find_in_song_helper(std::span<const std::uint8_t> front, std::uint64_t file_size,
                                PackerMark mark);

// Has the helper of mark rebuild the song file, which is in a layout of
// that mark; false when it is damaged.
bool rebuild_in_song_helper(PackerMark mark, std::span<const std::uint8_t> file,
                            std::vector<std::uint8_t>& module);

#if defined(QVL_DOS_ASKS_SONG_HELPERS)
template <PackerMark Mark>
bool rebuild_in_helper_of(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& module) {
  return rebuild_in_song_helper(Mark, file, module);
}
#endif

// The rows by name, mark and sample prefix alone (known, in the table's
// order), as a program knows the rows whose layouts it does not hold: no
// test of their own (find_held_or_asked asks for them) and, in
// qvlconv.exe, a rebuild through their helper.
template <std::size_t Count>
constexpr std::array<SongPacker, Count> asked_rows(const SongPacker (&known)[Count]) {
  std::array<SongPacker, Count> rows{};
  for (std::size_t i = 0; i < Count; ++i) {
    rows[i].name = known[i].name;
    rows[i].mark = known[i].mark;
    rows[i].sample_prefix = known[i].sample_prefix;
#if defined(QVL_DOS_ASKS_SONG_HELPERS)
    switch (known[i].mark) {
      case PackerMark::none:
        rows[i].rebuild = rebuild_in_helper_of<PackerMark::none>;
        break;
      case PackerMark::own:
        rows[i].rebuild = rebuild_in_helper_of<PackerMark::own>;
        break;
      case PackerMark::protracker:
        rows[i].rebuild = rebuild_in_helper_of<PackerMark::protracker>;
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
    rows[i] = holds_layout_of(asked[i]) ? table[i] : &asked[i];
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
