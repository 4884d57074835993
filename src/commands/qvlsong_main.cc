// QVLSONG1.EXE, QVLSONG2.EXE and QVLSONG3.EXE: qvlconv.exe's helper
// programs on DOS for the module packers' layouts of one mark each
// (QVL_DOS_LAYOUT_MARK), which qvlconv.exe's code has no room for
// (packers/song_helpers.h says which, and how they are asked). Each reads
// the bytes on standard input, finds and rebuilds with the table's own
// rows, and writes the answer on standard output; it says nothing itself:
// qvlconv reports what it is told.
#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "io/file.h"
#include "io/program_entry.h"
#include "packers/song_helpers.h"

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

int qvl::command_main(int argc, const char* const* argv) {
  constexpr PackerMark kMark = PackerMark::QVL_DOS_LAYOUT_MARK;
  const std::string_view request = argc == 4 ? argv[1] : "";
  const std::optional<std::uint32_t> size = argc == 4 ? number(argv[2]) : std::nullopt;
  const std::optional<std::uint32_t> count = argc == 4 ? number(argv[3]) : std::nullopt;
  const bool finds = request == kFindRequest;
  // SAMPLES: the song's file (size bytes) and its sample file behind it,
  // which is no longer than a song may be.
  const bool with_samples = request == kSamplesRequest;
  const bool apart = request == kApartRequest;
  if (!size || !count || *size > kLargestPackedSongSize ||
      (with_samples ? *count < *size || *count - *size > kLargestPackedSongSize
                    : *count > *size) ||
      (!finds && !with_samples && !apart && request != kRebuildRequest)) {
    return ended(SongHelperStatus::usage);
  }
  const std::optional<std::vector<std::uint8_t>> bytes = read_input(*count);
  if (!bytes) {
    return ended(SongHelperStatus::read_failed);
  }
  const std::span<const std::uint8_t> song(bytes->data(), with_samples ? *size : *count);
  const SongPacker* found = find_song_packer(song, *size, kMark);
  if (found == nullptr) {
    return ended(SongHelperStatus::none);
  }
  const SampleFileReader* sample_file = found->sample_file;
  if (apart) {
    return ended(sample_file != nullptr && sample_file->holds_no_samples(song)
                     ? SongHelperStatus::answered
                     : SongHelperStatus::none);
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
  if (with_samples ? sample_file == nullptr || !sample_file->rebuild(*bytes, *size, module)
                   : !found->rebuild(*bytes, module)) {
    return ended(SongHelperStatus::none);
  }
  return written(module);
}
