#include "packed_streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "powerpacker.h"
#include "program_runner.h"

namespace qvl::testing {
namespace {

Bytes gzip(const Bytes& bytes) { return packed_by("gzip -9nc", bytes); }
Bytes bzip2(const Bytes& bytes) { return packed_by("bzip2 -9c", bytes); }
Bytes powerpacker(const Bytes& bytes) { return build::powerpack_literally(bytes); }

Bytes flipped(Bytes bytes, std::size_t at) {
  bytes.at(at) ^= 0x55;
  return bytes;
}

Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// A gzip stream's last four bytes are the unpacked size, modulo 2^32.
Bytes with_gzip_size(Bytes bytes, std::uint32_t size) {
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[bytes.size() - 4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  }
  return bytes;
}

}  // namespace

const std::vector<Packer>& packers() {
  static const std::vector<Packer> all = {
      {"gzip: Deflate", "gzip", gzip},
      {"bz2: bzip2", "bzip2", bzip2},
      {"PP: PowerPacker", "PowerPacker", powerpacker},
  };
  return all;
}

Bytes packed_by(const std::string& command, const Bytes& bytes) {
  ScratchDirectory dir;
  write_bytes(dir / "in", bytes);
  const std::string line =
      command + " <'" + (dir / "in").string() + "' >'" + (dir / "out").string() + "'";
  EXPECT_EQ(std::system(line.c_str()), 0) << line;
  return read_bytes(dir / "out");
}

std::vector<HostileStream> hostile_streams(const Bytes& module) {
  const Bytes gzipped = gzip(module);
  const Bytes bzipped = bzip2(module);
  const Bytes powerpacked = powerpacker(module);
  // 20 MB of zeros pack into a few kilobytes: far more than any module, and
  // more than the library's own cap of 16 MiB.
  const Bytes zeros(20'000'000, 0);
  const Bytes gzip_bomb = gzip(zeros);
  Bytes powerpacked_large = powerpacked;
  std::fill(powerpacked_large.end() - 4, powerpacked_large.end() - 1, 0xFF);
  Bytes too_long = gzipped;
  too_long.resize(kLargestPackedSize + 1, 0);
  return {
      {"gzip cut in half", cut(gzipped, gzipped.size() / 2), UnpackStatus::too_large},
      {"gzip without its last byte", cut(gzipped, gzipped.size() - 1), UnpackStatus::damaged},
      {"gzip with a flipped byte in its data", flipped(gzipped, gzipped.size() / 2),
       UnpackStatus::checksum_failed},
      {"gzip with a flipped checksum", flipped(gzipped, gzipped.size() - 8),
       UnpackStatus::checksum_failed},
      {"gzip declaring 4 GB", with_gzip_size(gzipped, 0xFFFFFFFF), UnpackStatus::too_large},
      {"gzip bomb", gzip_bomb, UnpackStatus::too_large},
      {"gzip bomb declaring a module's size", with_gzip_size(gzip_bomb, 4'000'000),
       UnpackStatus::damaged},
      {"bzip2 cut in half", cut(bzipped, bzipped.size() / 2), UnpackStatus::damaged},
      {"bzip2 with a flipped byte", flipped(bzipped, bzipped.size() / 2), UnpackStatus::damaged},
      // The stream's own checksum stands in its last bytes, behind the end
      // mark; the blocks' checksums beside their data.
      {"bzip2 with a flipped stream checksum", flipped(bzipped, bzipped.size() - 2),
       UnpackStatus::checksum_failed},
      {"bzip2 bomb", bzip2(zeros), UnpackStatus::damaged},
      {"PowerPacker cut in half", cut(powerpacked, powerpacked.size() / 2),
       UnpackStatus::damaged},
      {"PowerPacker declaring 16 MiB", powerpacked_large, UnpackStatus::too_large},
      {"longer than any packed module", too_long, UnpackStatus::too_large},
      {"a plain module", module, UnpackStatus::not_packed},
      {"nothing", {}, UnpackStatus::not_packed},
  };
}

}  // namespace qvl::testing
