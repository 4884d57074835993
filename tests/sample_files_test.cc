// Songs of two files, end to end: a song whose samples lie in its sample
// file beside it, for each layout's row that keeps one (tools/layouts/),
// in a scratch directory. The command line names the song alone; the
// sample file is found in the song's folder in any letter case, and the
// report names it; the two files joined give the same target as the song
// of one file. Without its sample file, or with one that is cut, packed
// or no file, the song is refused, as is a sample file given alone, each
// by name, status 1, no target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packed_streams.h"
#include "program_runner.h"
#include "protracker/layout.h"
#include "test_layouts.h"

namespace qvl::testing {
namespace {

namespace fs = std::filesystem;

using build::TestLayout;

std::vector<const TestLayout*> two_file_layouts() {
  std::vector<const TestLayout*> rows;
  for (const TestLayout* layout : build::test_layouts()) {
    if (layout->pack_samples != nullptr) {
      rows.push_back(layout);
    }
  }
  return rows;
}

// The full test song in the layout: its file and its sample file.
struct TwoFiles {
  Bytes song;
  Bytes samples;
};

TwoFiles packed_files(const TestLayout& layout) {
  const Bytes plain = build::build_module(build::played_song(layout, build::TestSong::full));
  return {layout.pack(plain), layout.pack_samples(plain)};
}

// The prefix of the layout's songs, as the row names it first ("P61", "MFP").
std::string prefix_of(const TestLayout& layout) {
  for (const SongPacker* packer : song_packers()) {
    if (packer->name == std::string_view(layout.format)) {
      return packer->prefixes[0];
    }
  }
  ADD_FAILURE() << "no row " << layout.format;
  return "";
}

std::string damaged(const std::string& name, const TestLayout& layout) {
  return std::string(kBanner) + name + " is a damaged " + layout.format + " module!\n";
}

class TwoFileSong : public ::testing::TestWithParam<const TestLayout*> {};

TEST_P(TwoFileSong, ReadsItsSampleFileBesideItInAnyCase) {
  const TestLayout& layout = *GetParam();
  const TwoFiles files = packed_files(layout);
  const std::string song = prefix_of(layout) + ".Tune";
  ScratchDirectory dir;
  fs::create_directory(dir / "music");
  write_bytes(dir / "music" / song, files.song);
  write_bytes(dir / "music" / "smp.TUNE", files.samples);

  const RunResult run = run_qvlconv({"music/" + song}, dir.path());
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(run.output.starts_with(std::string(kBanner) + "The source is in the layout of " +
                                     layout.format + "; rebuilt as a ProTracker module\n" +
                                     "The samples come from music/smp.TUNE\n"))
      << run.output;
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"Tune.qvl", "music"}));

  // Joined, the two files are the song of one file, with the same target
  // and the same report but for the line that names the sample file.
  if (layout.joined_variant == nullptr) {
    return;
  }
  Bytes joined = files.song;
  joined.insert(joined.end(), files.samples.begin(), files.samples.end());
  EXPECT_EQ(joined, build::packed_song(build::test_layout(layout.joined_variant)));
  write_bytes(dir / "joined.song", joined);
  const RunResult one_file = run_qvlconv({"joined.song"}, dir.path());
  ASSERT_EQ(one_file.status, 0) << one_file.output;
  EXPECT_EQ(read_bytes(dir / "joined.qvl"), read_bytes(dir / "Tune.qvl"));
  std::string without_line = run.output;
  without_line.erase(without_line.find("The samples come from"),
                     std::string("The samples come from music/smp.TUNE\n").size());
  EXPECT_EQ(without_line, one_file.output);
}

TEST_P(TwoFileSong, IsRefusedWithoutItsSampleFileOrWithOneCutShort) {
  const TestLayout& layout = *GetParam();
  const TwoFiles files = packed_files(layout);
  const std::string song = prefix_of(layout) + ".tune";
  ScratchDirectory dir;
  write_bytes(dir / song, files.song);
  RunResult run = run_qvlconv({song}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, std::string(kBanner) + song +
                            " keeps its samples in another file (SMP.tune), which is not there!\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{song});

  write_bytes(dir / "SMP.tune", build::cut_to(files.samples, files.samples.size() - 1));
  run = run_qvlconv({song}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, damaged(song, layout));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{song, "SMP.tune"}));
}

// Given alone, a sample file says whose samples it holds, where that song
// is beside it.
TEST_P(TwoFileSong, ItsSampleFileAloneSaysWhatItIs) {
  const TestLayout& layout = *GetParam();
  const TwoFiles files = packed_files(layout);
  ScratchDirectory dir;
  write_bytes(dir / "smp.tune", files.samples);
  RunResult run = run_qvlconv({"smp.tune"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, std::string(kBanner) +
                            "smp.tune holds the samples of a song in another file, which is not "
                            "there!\n");
  const std::string song = prefix_of(layout) + ".tune";
  write_bytes(dir / song, files.song);
  run = run_qvlconv({"smp.tune"}, dir.path());
  EXPECT_EQ(run.status, 1);
  // The song as its name is written, found in any letter case.
  EXPECT_EQ(run.output, std::string(kBanner) + "smp.tune holds the samples of " + song +
                            "; convert that file!\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{song, "smp.tune"}));
}

INSTANTIATE_TEST_SUITE_P(Layouts, TwoFileSong, ::testing::ValuesIn(two_file_layouts()),
                         [](const auto& info) { return std::string(info.param->variant); });

// Songs named up to their last '-' alike share one sample file, named so
// with ".set"; and the name behind a format's suffix takes one behind the
// sample file's.
TEST(SampleFiles, SharedAndSuffixedNamesAreFound) {
  const TestLayout& layout = build::test_layout("MFP");
  const TwoFiles files = packed_files(layout);
  ScratchDirectory dir;
  write_bytes(dir / "mfp.game-1", files.song);
  write_bytes(dir / "mfp.game-2", files.song);
  write_bytes(dir / "smp.game.set", files.samples);
  write_bytes(dir / "title.mfp", files.song);
  write_bytes(dir / "title.smp", files.samples);
  for (const auto& [song, samples] : {std::pair{"mfp.game-1", "smp.game.set"},
                                      {"mfp.game-2", "smp.game.set"}, {"title.mfp", "title.smp"}}) {
    SCOPED_TRACE(song);
    const RunResult run = run_qvlconv({song}, dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(std::string("\nThe samples come from ") + samples + "\n"),
              std::string::npos)
        << run.output;
  }
  EXPECT_EQ(read_bytes(dir / "game-1.qvl"), read_bytes(dir / "title.qvl"));
}

// No more of a sample file is read than of a song: bytes behind that are
// not looked at, as bytes behind a song's samples are not.
TEST(SampleFiles, AreReadAsFarAsTheLargestSong) {
  const TestLayout& layout = build::test_layout("MFP");
  TwoFiles files = packed_files(layout);
  ScratchDirectory dir;
  write_bytes(dir / "mfp.tune", files.song);
  write_bytes(dir / "smp.tune", files.samples);
  ASSERT_EQ(run_qvlconv({"mfp.tune"}, dir.path()).status, 0);
  const Bytes target = read_bytes(dir / "tune.qvl");
  files.samples.resize(kLargestModuleSize + 100, 0x5A);
  write_bytes(dir / "smp.tune", files.samples);
  const RunResult run = run_qvlconv({"mfp.tune"}, dir.path());
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(read_bytes(dir / "tune.qvl"), target);
}

// A sample file that is packed, or no file, is refused by its name before
// anything is written.
TEST(SampleFiles, OnePackedOrUnreadableIsRefusedByName) {
  const TestLayout& layout = build::test_layout("P61A_two_files");
  const TwoFiles files = packed_files(layout);
  ScratchDirectory dir;
  write_bytes(dir / "p61.tune", files.song);
  write_bytes(dir / "smp.tune", packed_by("gzip -9nc", files.samples));
  RunResult run = run_qvlconv({"p61.tune"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, std::string(kBanner) + "smp.tune is packed with gzip; unpack it first!\n");
  fs::remove(dir / "smp.tune");
  fs::create_directory(dir / "smp.tune");
  run = run_qvlconv({"p61.tune"}, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output,
            std::string(kBanner) + "Can't open smp.tune!\n" + reason_line(Reason::is_a_directory));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"p61.tune", "smp.tune"}));
}

}  // namespace
}  // namespace qvl::testing
