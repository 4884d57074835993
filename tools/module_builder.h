// Builds 31-sample ProTracker modules (and the older 15-sample ones) in memory, field by field, so
// that tests, the example song, the fuzzer's seeds and the benchmark input are all made from
// readable code rather than committed binaries.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "protracker/cell.h"
#include "protracker/header.h"
#include "protracker/layout.h"

namespace qvl::build {

using Pattern = std::array<std::uint8_t, kPatternSize>;

struct ModuleSample {
  std::string name;  // at most 22 bytes are written
  std::uint16_t length_words = 0;
  std::uint8_t finetune = 0;
  std::uint8_t volume = 64;
  std::uint16_t loop_start_words = 0;   // counts bytes in a 15-sample module
  std::uint16_t loop_length_words = 1;  // 1 word: no loop
  // Written to the sample data as they are; normally 2 × length_words bytes.
  std::vector<std::uint8_t> data;
};

struct ModuleSpec {
  std::string title;  // at most 20 bytes are written
  std::array<ModuleSample, kSampleCount> samples{};
  std::uint8_t song_length = 1;
  std::uint8_t restart = 127;
  std::array<std::uint8_t, kOrderCount> orders{};
  std::string signature = "M.K.";  // exactly 4 bytes are written
  std::vector<Pattern> patterns;   // written in order, as many as given
  // The 15-sample layout: a 600-byte header without a signature, samples 1
  // to 15 only, and the tempo byte where the restart byte would stand.
  bool fifteen_samples = false;
  std::uint8_t tempo = 120;
  // Other layouts (the defaults write the plain one):
  std::size_t channels = kChannelCount;    // cells of each row written: the first 1 to 4
  std::vector<std::uint8_t> extra_header;  // written between the signature and the patterns
  bool swapped_start = false;              // header and first pattern written as swapped words
};

// Gives a sample its bytes and the length word that matches them.
void set_sample_data(ModuleSample& sample, std::vector<std::uint8_t> data);

// Makes a sample loop over bytes [start, start + length) of its data.
void set_loop(ModuleSample& sample, std::uint32_t start_bytes, std::uint32_t length_bytes);

// Makes a sample of a 15-sample module loop over bytes [start, start +
// length): its loop start counts bytes.
void set_byte_loop(ModuleSample& sample, std::uint16_t start_bytes, std::uint32_t length_bytes);

// The four bytes of a source cell.
using qvl::encode_cell;

void put_cell(Pattern& pattern, unsigned row, unsigned channel,
              const std::array<std::uint8_t, kCellSize>& cell);

std::vector<std::uint8_t> build_module(const ModuleSpec& spec);

// A SampleHeader as read, lengths in bytes; a loop of 2 bytes means none.
SampleHeader sample(std::uint32_t length, std::uint32_t loop_start = 0,
                    std::uint32_t loop_length = 2);

// Writes bytes to path; false on any error.
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace qvl::build
