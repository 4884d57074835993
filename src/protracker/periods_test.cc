#include "protracker/periods.h"

#include <gtest/gtest.h>

namespace qvl {
namespace {

TEST(Periods, TablePeriodsGiveTheirNotes) {
  for (std::size_t i = 0; i < kNoteCount; ++i) {
    EXPECT_EQ(find_note(PeriodTable[i]), i + 1);
    EXPECT_TRUE(is_table_period(PeriodTable[i]));
  }
}

TEST(Periods, OffTablePeriodsTakeTheNearestNote) {
  const struct {
    std::uint16_t period;
    std::uint8_t note;
  } cases[] = {
      {4095, 1}, {907, 1},  {857, 1}, {833, 1}, {832, 2},  // 856/808 tie at 832: the higher note
      {256, 22}, {233, 24},                                // 240/226 tie at 233: the higher note
      {114, 36}, {112, 36}, {1, 36},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_note(c.period), c.note) << "period " << c.period;
    EXPECT_FALSE(is_table_period(c.period));
  }
}

}  // namespace
}  // namespace qvl
