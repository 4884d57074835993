#include "recognise/recognise.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "largest_module.h"
#include "recognise/evidence.h"
#include "recognise/formats.h"

namespace qvl {
namespace {

using namespace std::string_view_literals;

TEST(Evidence, StrongWitnessesDecideAndTheTextBreaksATie) {
  const struct {
    Evidence evidence;
    Weight want;
  } cases[] = {
      {{true, true, true, true, false}, Weight::certain},
      {{true, true, true, false, false}, Weight::likely},
      {{false, true, true, true, false}, Weight::likely},
      {{true, false, true, false, true}, Weight::likely},
      {{true, false, true, false, false}, Weight::none},
      {{false, false, false, true, true}, Weight::none},
      {{false, false, false, false, true}, Weight::none},
  };
  for (const auto& c : cases) {
    const Evidence& e = c.evidence;
    EXPECT_EQ(weigh(e), c.want) << e.samples << e.orders << e.size << e.cells << e.text;
  }
}

std::vector<std::uint8_t> bytes_with(std::size_t size, std::size_t offset, std::string_view text) {
  std::vector<std::uint8_t> bytes(size, 0x55);
  std::memcpy(bytes.data() + offset, text.data(), std::min(text.size(), size - offset));
  return bytes;
}

std::string_view mark_name(const std::vector<std::uint8_t>& front, MarkStrength strength) {
  const FormatMark* mark = find_format_mark(front, strength);
  return mark == nullptr ? "" : mark->name;
}

TEST(FormatMarks, CountWhereTheFileHoldsThemWhole) {
  const struct {
    std::vector<std::uint8_t> front;
    MarkStrength strength;
    std::string_view want;
  } cases[] = {
      {bytes_with(17, 0, "Extended Module: "sv), MarkStrength::decides, "a FastTracker 2 module"},
      {bytes_with(16, 0, "Extended Module: "sv), MarkStrength::decides, ""},
      {bytes_with(48, 44, "SCRM"sv), MarkStrength::decides, "a Scream Tracker 3 module"},
      {bytes_with(47, 44, "SCRM"sv), MarkStrength::decides, ""},
      {bytes_with(12, 0, "RIFF\x12\x34\0\0WAVE"sv), MarkStrength::decides, "a WAVE sound"},
      {bytes_with(12, 0, "RIFF\x12\x34\0\0AVI "sv), MarkStrength::decides, ""},
      {bytes_with(12, 0, "RIFF\x12\x34\0\0AVI "sv), MarkStrength::names_only, "a RIFF file"},
      {bytes_with(10, 2, "-lh5-"sv), MarkStrength::decides, "LHA"},
      {bytes_with(2, 0, "if"sv), MarkStrength::decides, ""},
      {bytes_with(2, 0, "if"sv), MarkStrength::names_only, "a Composer 669 module"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mark_name(c.front, c.strength), c.want)
        << std::string_view(reinterpret_cast<const char*>(c.front.data()), c.front.size());
  }
}

// The file's first kRecognitionFront bytes and its size decide as all its
// bytes in memory do.
TEST(Recognition, FromTheFrontAsFromTheWholeFile) {
  const struct {
    const char* signature;
    SourceKind kind;
  } cases[] = {
      {"M.K.", SourceKind::protracker},
      {"\0\0\0\0", SourceKind::protracker},
      {"FLT8", SourceKind::other_channels},
  };
  for (const auto& [signature, kind] : cases) {
    auto spec = build::largest_module();
    spec.signature = std::string(signature, 4);
    const auto module = build::build_module(spec);
    ASSERT_GT(module.size(), kRecognitionFront);
    const Recognition whole = recognise_source(module, module.size());
    const Recognition front =
        recognise_source(std::span(module).first(kRecognitionFront), module.size());
    EXPECT_EQ(whole.kind, kind);
    EXPECT_EQ(front.kind, kind);
    EXPECT_EQ(whole.known_signature, front.known_signature);
    EXPECT_EQ(whole.header.highest_pattern, front.header.highest_pattern);
  }
}

}  // namespace
}  // namespace qvl
