// The Player 5.0A, 6.0A and 6.1A, with and without their mark, with plain
// and with delta sample bytes: converted, played alike by openmpt123 after
// the round trip and by xmp from the packed file; damaged and cut files
// refused by name.
#include <gtest/gtest.h>

#include "song_packer_check.h"
#include "the_player_packer.h"

namespace qvl::testing {
namespace {

using build::ThePlayerVersion;

// xmp reads no shared sample in a 6.1A file, so those test 5.0A and 6.0A.
template <ThePlayerVersion version, bool mark, bool delta>
Bytes pack(const Bytes& module) {
  build::ThePlayerOptions options{version, mark, delta};
  options.shared_samples = version != ThePlayerVersion::v61a;
  return build::pack_the_player(module, options);
}

// xmp skips no mark of The Player's, and reads a 6.1A delta sample from
// 0 rather than from its first byte, as the replay routine does: it is
// given the file behind the mark, and its sound of a 6.1A delta song is
// not compared.
std::vector<PackedSongCase> cases() {
  const struct {
    const char* variant;
    SongPackerTool pack;
    const char* format;
    const char* xmp_type;
    std::size_t xmp_skips;
    bool xmp_renders_alike;
  } variants[] = {
      {"P61A", pack<ThePlayerVersion::v61a, false, false>, "The Player 6.1A", "The Player 6.1a",
       0, true},
      {"P61A_marked", pack<ThePlayerVersion::v61a, true, false>, "The Player 6.1A",
       "The Player 6.1a", 4, true},
      {"P61A_delta", pack<ThePlayerVersion::v61a, false, true>, "The Player 6.1A",
       "The Player 6.1a", 0, false},
      {"P60A", pack<ThePlayerVersion::v60a, false, false>, "The Player 6.0A", "The Player 6.0a",
       0, true},
      {"P60A_marked_delta", pack<ThePlayerVersion::v60a, true, true>, "The Player 6.0A",
       "The Player 6.0a", 4, true},
      {"P50A", pack<ThePlayerVersion::v50a, false, false>, "The Player 5.0A", "The Player 5.0a",
       0, true},
      {"P50A_marked", pack<ThePlayerVersion::v50a, true, false>, "The Player 5.0A",
       "The Player 5.0a", 4, true},
  };
  std::vector<PackedSongCase> all;
  for (const auto& v : variants) {
    for (PackedSongCase& c : packed_song_cases(v.variant, v.pack, v.format, v.xmp_type)) {
      c.xmp_skips = v.xmp_skips;
      c.xmp_renders_alike = v.xmp_renders_alike;
      all.push_back(std::move(c));
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(ThePlayer, PackedSongTest, ::testing::ValuesIn(cases()),
                         PackedSongTest::name_of);

}  // namespace
}  // namespace qvl::testing
