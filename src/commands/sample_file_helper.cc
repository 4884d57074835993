// qvlconv.exe's side of sample_file.h on DOS, where its code has no room
// for finding and reading sample files: the helper QVLSONG4.EXE, which
// holds the layouts of songs of two files, does it (packers/song_helpers.h
// says how it is asked), and qvlconv.exe reports the words it gets back.
#include "commands/sample_file.h"
#include "io/helper_process.h"
#include "packers/song_helpers.h"

namespace qvl {
namespace {

// The helper's words, made safe already.
void say_words(std::vector<std::uint8_t>& words, Report& report) {
  words.push_back(0);
  report.say("%s", reinterpret_cast<const char*>(words.data()));
}

}  // namespace

SampleFileRun rebuild_with_sample_file(const SongPacker&, const std::string& song_name,
                                       std::vector<std::uint8_t>& song_file,
                                       std::vector<std::uint8_t>& module,
                                       std::string& sample_file_name, Report& report) {
  // The module, the sample file's name and one byte: the name's length.
  HelperRun run = ask_song_helper(kSampleFileHelper, kSamplesRequest, song_file, song_file.size(),
                                  kLargestModuleSize + kHelperMessageLimit, &song_name);
  switch (static_cast<SongHelperStatus>(run.status)) {
    case SongHelperStatus::answered:
      break;
    case SongHelperStatus::refused:
      say_words(run.output, report);
      return SampleFileRun::refused;
    default:
      return SampleFileRun::damaged;
  }
  const std::size_t name_length = run.output.empty() ? 0 : run.output.back();
  if (run.output.size() <= name_length) {
    return SampleFileRun::damaged;
  }
  const std::size_t name_at = run.output.size() - 1 - name_length;
  sample_file_name.assign(reinterpret_cast<const char*>(run.output.data()) + name_at,
                          name_length);
  run.output.resize(name_at);
  module = std::move(run.output);
  return SampleFileRun::rebuilt;
}

bool say_sample_file(const std::string& name, Report& report) {
  HelperRun run =
      ask_song_helper(kSampleFileHelper, kWhoseRequest, {}, 0, kHelperMessageLimit, &name);
  if (static_cast<SongHelperStatus>(run.status) != SongHelperStatus::answered) {
    return false;
  }
  say_words(run.output, report);
  return true;
}

}  // namespace qvl
