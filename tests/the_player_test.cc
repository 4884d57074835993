// The Player 5.0A, 6.0A and 6.1A, with and without their mark, with plain
// and with delta sample bytes: converted, played alike by openmpt123 after
// the round trip and by xmp from the packed file; damaged and cut files
// refused by name.
#include <gtest/gtest.h>

#include "program_runner.h"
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

template <build::ThePlayer4Version version>
Bytes pack_4(const Bytes& module) {
  return build::pack_the_player_4(module, version);
}

struct Variant4 {
  const char* variant;
  SongPackerTool pack;
  const char* format;
};

std::vector<Variant4> variants_4x() {
  return {{"P40A", pack_4<build::ThePlayer4Version::v40a>, "The Player 4.0A"},
          {"P40B", pack_4<build::ThePlayer4Version::v40b>, "The Player 4.0B"},
          {"P41A", pack_4<build::ThePlayer4Version::v41a>, "The Player 4.1A"}};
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
  for (const auto& v : variants_4x()) {
    for (PackedSongCase& c : packed_song_cases(v.variant, v.pack, v.format, "The Player 4.x")) {
      all.push_back(std::move(c));
    }
  }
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

// Where things stand in the full test song as 6.1A writes it: five samples
// and four patterns, behind the mark when there is one.
constexpr std::size_t kEntries = 4;
constexpr std::size_t kPointers = kEntries + 5 * 6;
constexpr std::size_t kOrders = kPointers + 4 * 8;
constexpr std::size_t kTracks = kOrders + 5 + 1;

// Cut anywhere behind the order list, the file is still The Player's and
// refused as damaged; cut inside its header it reads as no module at all.
// With the mark (always there in 4.x), a file that does not read is
// damaged whatever is wrong.
std::vector<DamagedSongCase> damaged_cases() {
  const Bytes plain = test_song_module("full");
  const Bytes bare = pack<ThePlayerVersion::v61a, false, false>(plain);
  const Bytes marked = pack<ThePlayerVersion::v61a, true, false>(plain);
  const Bytes p60a = pack<ThePlayerVersion::v60a, false, false>(plain);
  const Bytes p40a = pack_4<build::ThePlayer4Version::v40a>(plain);
  const Bytes p41a = pack_4<build::ThePlayer4Version::v41a>(plain);
  const std::size_t sample_data = (bare[0] << 8) | bare[1];
  const std::string p61 = "The Player 6.1A";
  return {
      {"cut_by_one_byte", cut_to(bare, bare.size() - 1), p61},
      {"cut_inside_the_samples", cut_to(bare, sample_data + 100), p61},
      {"cut_at_the_samples", cut_to(bare, sample_data), p61},
      {"cut_inside_the_tracks", cut_to(bare, kTracks + 40), p61},
      {"cut_inside_the_header", cut_to(bare, kOrders + 2), ""},
      {"P60A_cut_inside_the_tracks", cut_to(p60a, kTracks + 40), "The Player 6.0A"},
      {"marked_cut_inside_the_header", cut_to(marked, 4 + kPointers + 3), p61},
      {"marked_volume_over_64", with_byte(marked, 4 + kEntries + 3, 65), p61},
      {"marked_finetune_over_15", with_byte(marked, 4 + kEntries + 2, 16), p61},
      {"marked_sample_past_the_end", with_word(marked, 4 + kEntries, 0x7000), p61},
      {"marked_loop_past_the_sample", with_word(marked, 4 + kEntries + 4, 0x7000), p61},
      {"marked_track_in_the_samples", with_word(marked, 4 + kPointers, 0x8000), p61},
      {"marked_order_past_the_patterns", with_byte(marked, 4 + kOrders, 4), p61},
      {"marked_note_off_the_table", with_byte(marked, 4 + kTracks, 37 << 1), p61},
      {"marked_no_order_end", with_word(marked, 4 + kOrders + 5, 0x0000), p61},
      {"P40A_cut_by_one_byte", cut_to(p40a, p40a.size() - 1), "The Player 4.0A"},
      {"P40A_cut_inside_the_header", cut_to(p40a, 19), "The Player 4.0A"},
      {"P40A_track_data_past_the_end", with_word(p40a, 8, 0x7FFF), "The Player 4.0A"},
      {"P41A_volume_over_64", with_byte(p41a, 20 + 13, 65), "The Player 4.1A"},
      {"P41A_finetune_off_its_steps", with_byte(p41a, 20 + 15, 75), "The Player 4.1A"},
      {"P41A_sample_past_the_end", with_word(p41a, 20 + 4, 0x7000), "The Player 4.1A"},
      {"marked_reference_before_the_tracks",
       [&] {
         Bytes bytes = marked;
         const std::uint8_t reference[] = {0xFF, 0xC1, 0x10, 0x00};
         std::copy(std::begin(reference), std::end(reference), bytes.begin() + 4 + kTracks);
         return bytes;
       }(),
       p61},
  };
}

INSTANTIATE_TEST_SUITE_P(ThePlayer, DamagedSongTest, ::testing::ValuesIn(damaged_cases()),
                         DamagedSongTest::name_of);

#if QVL_PROGRAMS_UNPACK
// A packed song in a gzip download: unpacked, then rebuilt, into the same
// target as the packed song itself gives.
TEST(ThePlayer, InAGzipFileUnpacksAndIsRebuilt) {
  const Bytes song = pack<ThePlayerVersion::v61a, true, false>(test_song_module("full"));
  ScratchDirectory dir;
  write_bytes(dir / "song.p61", song);
  write_bytes(dir / "gzipped.gz", packed_by("gzip -9nc", song));
  const RunResult direct = run_qvlconv({"song.p61"}, dir.path());
  const RunResult gzipped = run_qvlconv({"gzipped.gz"}, dir.path());
  ASSERT_EQ(direct.status, 0) << direct.output;
  ASSERT_EQ(gzipped.status, 0) << gzipped.output;
  const std::string banner = kBanner;
  EXPECT_EQ(gzipped.output, banner + "The source is packed with gzip: Deflate; " +
                                std::to_string(song.size()) + " bytes unpacked\n" +
                                direct.output.substr(banner.size()));
  EXPECT_EQ(read_bytes(dir / "gzipped.qvl"), read_bytes(dir / "song.qvl"));
}
#endif

}  // namespace
}  // namespace qvl::testing
