#include "test_layouts.h"

#include <cstdio>
#include <cstdlib>

namespace qvl::build {

// Each file of tools/layouts/ gives its rows by a function named after it;
// the build lists the files (cmake/test_layouts.cmake).
#include "test_layout_declarations.inc"

std::vector<const TestLayout*> test_layouts() {
  constexpr std::span<const TestLayout> (*kFiles[])() = {
#include "test_layout_functions.inc"
  };
  std::vector<const TestLayout*> rows;
  for (const auto rows_of : kFiles) {
    for (const TestLayout& row : rows_of()) {
      rows.push_back(&row);
    }
  }
  return rows;
}

const TestLayout& test_layout(std::string_view variant) {
  for (const TestLayout* row : test_layouts()) {
    if (row->variant == variant) {
      return *row;
    }
  }
  std::fprintf(stderr, "no test layout %.*s\n", static_cast<int>(variant.size()), variant.data());
  std::abort();
}

ModuleSpec fitted_song(const TestLayout& layout, TestSong song) {
  ModuleSpec spec = test_song(song);
  if (layout.fit != nullptr) {
    layout.fit(spec);
  }
  return spec;
}

ModuleSpec played_song(const TestLayout& layout, TestSong song) {
  ModuleSpec spec = fitted_song(layout, song);
  if (layout.fit_for_xmp != nullptr) {
    layout.fit_for_xmp(spec);
  }
  return spec;
}

Bytes packed_song(const TestLayout& layout, TestSong song) {
  return layout.pack(build_module(played_song(layout, song)));
}

bool rebuild_packed(const SongPacker& packer, std::span<const std::uint8_t> song,
                    std::span<const std::uint8_t> samples, std::vector<std::uint8_t>& module) {
  if (packer.sample_file == nullptr || samples.empty()) {
    return packer.rebuild(song, module);
  }
  Bytes joined(song.begin(), song.end());
  joined.insert(joined.end(), samples.begin(), samples.end());
  return packer.sample_file->rebuild(joined, song.size(), module);
}

Bytes cut_to(Bytes bytes, std::size_t keep) {
  bytes.resize(std::min(bytes.size(), keep));
  return bytes;
}

Bytes with_byte(Bytes bytes, std::size_t offset, std::uint8_t value) {
  bytes.at(offset) = value;
  return bytes;
}

Bytes with_word(Bytes bytes, std::size_t offset, std::uint16_t value) {
  bytes.at(offset) = static_cast<std::uint8_t>(value >> 8);
  bytes.at(offset + 1) = static_cast<std::uint8_t>(value);
  return bytes;
}

void no_finetunes(ModuleSpec& song) {
  for (ModuleSample& sample : song.samples) {
    sample.finetune = 0;
  }
}

void loops_to_the_end(ModuleSpec& song) {
  no_finetunes(song);
  for (ModuleSample& sample : song.samples) {
    if (sample.loop_length_words > 1) {
      const std::uint32_t length = 2U * sample.length_words;
      const std::uint32_t start = sample.loop_start_words == 0 ? 2 : 2U * sample.loop_start_words;
      set_loop(sample, start, length - start);
    }
  }
}

void no_pattern_breaks(ModuleSpec& song) {
  without_effects(song, [](std::uint8_t effect, std::uint8_t) { return effect != kPatternBreak; });
}

}  // namespace qvl::build
