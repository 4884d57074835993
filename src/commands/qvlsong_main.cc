// QVLSONG1.EXE, QVLSONG2.EXE and QVLSONG3.EXE: qvlconv.exe's helper
// programs on DOS for the module packers' layouts of one mark each
// (QVL_DOS_LAYOUT_MARK), which qvlconv.exe's code has no room for
// (packers/song_helpers.h says which, and how they are asked); and
// QVLSONG4.EXE (QVL_DOS_SAMPLE_FILES), for the songs that may keep their
// samples in a sample file beside them. Each reads the bytes on standard
// input, finds and rebuilds with the table's own rows, and writes the
// answer on standard output; it says nothing itself: qvlconv reports what
// it is told.
#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "io/file.h"
#include "io/program_entry.h"
#include "packers/song_helpers.h"
#if defined(QVL_DOS_SAMPLE_FILES)
#include "commands/sample_file.h"
#include "io/report.h"
#endif

namespace {

using qvl::SongHelperStatus;

int ended(SongHelperStatus status) { return static_cast<int>(status); }

// A decimal number of 32 bits, which no file a helper is asked of
// outgrows.
std::optional<std::uint32_t> number(std::string_view text) {
  if (text.empty() || text.size() > 9) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') {
      return std::nullopt;
    }
    value = value * 10 + static_cast<std::uint32_t>(digit - '0');
  }
  return value;
}

// All count bytes of standard input, which are all there is; none when
// they can't be read.
std::optional<std::vector<std::uint8_t>> read_input(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::span<std::uint8_t> rest(bytes); !rest.empty();) {
    const qvl::IoResult got = qvl::read_some(0, rest);
    if (got.error != 0 || got.count == 0) {
      return std::nullopt;
    }
    rest = rest.subspan(got.count);
  }
  return bytes;
}

int written(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const qvl::IoResult put = qvl::write_some(1, bytes);
    if (put.error != 0 || put.count == 0) {
      return ended(SongHelperStatus::write_failed);
    }
    bytes = bytes.subspan(put.count);
  }
  return ended(SongHelperStatus::answered);
}

}  // namespace

#if defined(QVL_DOS_SAMPLE_FILES)
namespace {

int written_words(const std::string& words, SongHelperStatus status) {
  const int put = written({reinterpret_cast<const std::uint8_t*>(words.data()), words.size()});
  return put == ended(SongHelperStatus::answered) ? ended(status) : put;
}

// A song that does not rebuild alone, called name, with its sample file;
// or a file that reads as no module, whose name may be a sample file's.
int answer_of_sample_files(std::string_view request, const std::string& name,
                           std::vector<std::uint8_t>& bytes) {
  std::string words;
  qvl::Report report(words);
  if (request == qvl::kWhoseRequest) {
    return qvl::say_sample_file(name, report)
               ? written_words(words, SongHelperStatus::answered)
               : ended(SongHelperStatus::none);
  }
  const qvl::SongPacker* found =
      qvl::find_song_packer(bytes, bytes.size(), qvl::PackerMark::QVL_DOS_LAYOUT_MARK);
  std::vector<std::uint8_t> module;
  std::string sample_file;
  switch (found == nullptr ? qvl::SampleFileRun::damaged
                           : qvl::rebuild_with_sample_file(*found, name, bytes, module,
                                                           sample_file, report)) {
    case qvl::SampleFileRun::rebuilt:
      // The module, the sample file's name and one byte: the name's length
      // (a DOS name's is less than 128).
      module.insert(module.end(), sample_file.begin(), sample_file.end());
      module.push_back(static_cast<std::uint8_t>(sample_file.size()));
      return written(module);
    case qvl::SampleFileRun::refused:
      return written_words(words, SongHelperStatus::refused);
    case qvl::SampleFileRun::damaged:
      break;
  }
  return ended(SongHelperStatus::none);
}

}  // namespace
#endif

int qvl::command_main(int argc, const char* const* argv) {
#if defined(QVL_DOS_SAMPLE_FILES)
  // Its requests name the file.
  constexpr int kArguments = 5;
  const std::string_view request = argc == kArguments ? argv[1] : "";
  const bool known = request == kSamplesRequest || request == kWhoseRequest;
#else
  constexpr PackerMark kMark = PackerMark::QVL_DOS_LAYOUT_MARK;
  constexpr int kArguments = 4;
  const std::string_view request = argc == kArguments ? argv[1] : "";
  const bool finds = request == kFindRequest;
  const bool known = finds || request == kRebuildRequest;
#endif
  const std::optional<std::uint32_t> size = argc == kArguments ? number(argv[2]) : std::nullopt;
  const std::optional<std::uint32_t> count = argc == kArguments ? number(argv[3]) : std::nullopt;
  if (!size || !count || *count > *size || *size > kLargestPackedSongSize || !known) {
    return ended(SongHelperStatus::usage);
  }
  std::optional<std::vector<std::uint8_t>> bytes = read_input(*count);
  if (!bytes) {
    return ended(SongHelperStatus::read_failed);
  }
#if defined(QVL_DOS_SAMPLE_FILES)
  return answer_of_sample_files(request, argv[4], *bytes);
#else
  const SongPacker* found = find_song_packer(*bytes, *size, kMark);
  if (found == nullptr) {
    return ended(SongHelperStatus::none);
  }
  if (finds) {
    // In digits, by hand: formatting would cost this program's code more
    // room than it has.
    const std::span<const SongPacker* const> rows = song_packers();
    std::uint8_t digits[8];
    std::size_t length = 0;
    for (auto row =
             static_cast<std::size_t>(std::find(rows.begin(), rows.end(), found) - rows.begin());
         length == 0 || row != 0; row /= 10) {
      digits[length++] = static_cast<std::uint8_t>('0' + row % 10);
    }
    std::reverse(digits, digits + length);
    return written({digits, length});
  }
  std::vector<std::uint8_t> module;
  if (!found->rebuild(*bytes, module)) {
    return ended(SongHelperStatus::none);
  }
  return written(module);
#endif
}
