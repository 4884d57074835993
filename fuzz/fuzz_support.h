// What the fuzz targets share: converting from memory to memory, the checks
// that any target of the converter passes, and the budget that keeps the
// converter's fast target fast.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "convert/mod_to_qvl.h"
#include "quarvel/layout.h"
#include "quarvel/module.h"

namespace qvl::fuzz {

// Aborts with a message, so that the fuzzer saves the input, when a
// property does not hold.
void require(bool condition, const char* what);

// Converts source into target (emptied first), as qvlconv does with a
// regular file of that size; the report goes to report, when given. A
// refused source is a valid result, and leaves the target empty.
Outcome convert(std::span<const std::uint8_t> source, std::vector<std::uint8_t>& target,
                std::string* report = nullptr);

// A target of the converter: it matches the layout its own header
// describes, its alignment bytes are zero, and the values in it that
// players give no meaning to are exactly those the converter's report
// warned about, in the words qvlinfo lists them in.
void check_target(std::span<const std::uint8_t> target, const QuarvelModule& module,
                  const std::string& report);

// Converts source and, if it converts, checks the target and the report
// (check_target), that a second conversion gives the same bytes, and that
// the module rebuilt from the target converts back to the very same target.
void check_conversion(std::span<const std::uint8_t> source);

// Reads, checks and rebuilds bytes as qvlinfo and qvl2mod do, if they are
// no longer than the commands take (kLargestQuarvelSize), and checks that
// - nothing is rebuilt that is larger than the largest ProTracker module;
// - a module that passes the check rebuilds whole, into a module that
//   converts back to the very same bytes;
// - a module with problems still rebuilds into a module that converts, and
//   whose sample bytes the converter does not take for patterns.
void check_rebuild(std::span<const std::uint8_t> qvl);

// How much sample data and how many patterns a module's header may declare
// before converting or rebuilding it costs far more than its own bytes: a few
// times the input's size. Modules within it take microseconds.
struct DeclaredSize {
  std::uint64_t sample_bytes = 0;
  unsigned patterns = 0;
};
bool within_budget(const DeclaredSize& declared, std::size_t input_size);

// A ProTracker module's: the longer of each sample's length and loop end,
// and the highest entry of the order table plus 1.
DeclaredSize declared_module_size(std::span<const std::uint8_t> module);

// The module with its header's sample lengths, loop starts and loop lengths
// and its order entries scaled down, each in proportion, until it is within
// budget; unchanged if it already is. Scaling keeps their order, so the
// same comparisons between them decide the conversion. A song in a module
// packer's layout (as the recognition names it) is left as it is: those
// bytes are its own fields, which scaling would spoil, and what it rebuilds
// comes from its own bytes.
std::vector<std::uint8_t> scale_module_to_budget(std::span<const std::uint8_t> module);

// A Quarvel module's: the stored lengths, and the highest pattern plus 1.
DeclaredSize declared_quarvel_size(std::span<const std::uint8_t> qvl);

// The Quarvel module with its stored lengths and loop distances, its
// highest pattern and its order entries scaled down in proportion until it
// is within budget; unchanged if it already is. Even and odd stored lengths
// stay so, and each start paragraph stays as far from where the layout puts
// it as it was.
std::vector<std::uint8_t> scale_quarvel_to_budget(std::span<const std::uint8_t> qvl);

}  // namespace qvl::fuzz
