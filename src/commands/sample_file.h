// Songs of two files: a song in a module packer's layout whose samples
// lie in a file of their own beside it, as demos and games loaded them
// ("P61.intro" and "SMP.intro", "intro.p61" and "intro.smp"). The sample
// file is named as the song is, the sample prefix of the layout's row
// (packers/song_packer.h) in place of the song's own, and is found in the
// song's folder in any letter case, as the Amiga's file system finds
// names. The command line names the song alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/report.h"
#include "packers/song_packer.h"

namespace qvl {

// The names that the sample file of the song song_name (a path) may have
// beside it, in the order they are looked for (which, from 0): the song's
// prefix (in front of its name or behind it) replaced by the row's sample
// prefix, written in the letter case of the song's prefix; and for a name
// with a '-', the name up to its last '-' with ".set", the sample file that
// several songs share. A song without a prefix of the row's has the sample
// prefix, a '.' and its name. False when there is no such name: for which
// past the last, or a row without a sample prefix.
bool sample_file_name(const std::string& song_name, const SongPacker& packer, unsigned which,
                      std::string& name);

enum class SampleFileRun {
  rebuilt,
  damaged,  // the song, or its sample file, is damaged or cut
  refused,  // the sample file is not there, or can't be opened or read: said
};

// Rebuilds into module the song in song_file (its whole file, called
// song_name), a song of packer's layout whose file holds none of its
// samples, with its sample file, whose bytes are read behind the song's
// into song_file; sample_file_name gets the sample file's name as found.
// Says why the run is refused.
SampleFileRun rebuild_with_sample_file(const SongPacker& packer, const std::string& song_name,
                                       std::vector<std::uint8_t>& song_file,
                                       std::vector<std::uint8_t>& module,
                                       std::string& sample_file_name, Report& report);

// For a source that reads as no module, named as a sample file is: says
// what it holds, and whose it is where its song stands beside it; false
// for any other name.
bool say_sample_file(const std::string& name, Report& report);

}  // namespace qvl
