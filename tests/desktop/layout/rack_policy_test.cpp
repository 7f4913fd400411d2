/*
 * Table-driven checks for the rack policy: GetFamily sorts a module title into a Family,
 * MaximumColumns caps the columns a family may use at a width, and PlanRows splits a list of
 * Module entries into rows of one family each. PlanRows depends on the other two, since a family
 * and its column cap decide where a row ends. Each case runs under SCOPED_TRACE, so a failure
 * names its title, width or description.
 */
#include "desktop/layout/rack_policy.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantorel::desktop::layout_policy {
namespace {

// Matching is exact and case sensitive: "Operator" needs the trailing space and something may
// follow it, while "filter", "Filter " and a bare "Modulation into operator" all fall back to
// General.
TEST(GetFamily, NamesTheKinOfATitle) {
  struct Case {
    const char* title;
    Family family;
  };
  const Case cases[] = {
      {"Operator routing", Family::Operator},
      {"Operator 3", Family::Operator},
      {"Operator ", Family::Operator},
      {"Operator", Family::General},
      {"Modulation into operator 3", Family::OperatorModulation},
      {"Modulation into operator", Family::General},
      {"filter", Family::General},
      {"Filter", Family::FilterAndEnvelope},
      {"Shared amp envelope", Family::FilterAndEnvelope},
      {"Reverb", Family::Effect},
      {"Output character", Family::Character},
      {"Velocity response", Family::Character},
      {"Level and sends", Family::Output},
      {"Waveform mix", Family::General},
      {"", Family::General},
      {"Filter ", Family::General},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Both calls must agree, so none of these titles depends on the rack name passed first.
    EXPECT_EQ(GetFamily("FM", c.title), c.family);
    EXPECT_EQ(GetFamily("ANY", c.title), c.family);
  }
}

// Each pair of cases brackets one step. Character goes from 1 to 2 columns at 520 and from 3 to 4
// at 1120. FilterAndEnvelope stays at 3 even at 5000, Output stays at 2 at 10000, and a negative
// width still gives one column.
TEST(MaximumColumns, ChangesAtEachThreshold) {
  struct Case {
    Family family;
    int width;
    int columns;
  };
  const Case cases[] = {
      {Family::Character, 519, 1},
      {Family::Character, 520, 2},
      {Family::Character, 680, 3},
      {Family::Character, 1119, 3},
      {Family::Character, 1120, 4},
      {Family::FilterAndEnvelope, 609, 1},
      {Family::FilterAndEnvelope, 610, 2},
      {Family::FilterAndEnvelope, 879, 2},
      {Family::FilterAndEnvelope, 880, 3},
      {Family::FilterAndEnvelope, 5000, 3},
      {Family::Effect, 699, 1},
      {Family::Effect, 1039, 2},
      {Family::Effect, 1040, 3},
      {Family::General, 599, 1},
      {Family::General, 600, 2},
      {Family::General, 1020, 3},
      {Family::Operator, 569, 1},
      {Family::Operator, 570, 2},
      {Family::Operator, 1119, 2},
      {Family::OperatorModulation, 1120, 4},
      {Family::Output, 699, 1},
      {Family::Output, 10000, 2},
      {Family::General, -50, 1},
  };
  for (const Case& c : cases) {
    // Family is a scoped enum, so it is cast to int for the trace message.
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.family) << " at " << c.width);
    EXPECT_EQ(MaximumColumns(c.family, c.width), c.columns);
  }
}

// Modules are numbered 0 to count-1, so the expected rows can list their indices directly.
std::vector<Module> Same(Family family, int count, int minimum_width) {
  std::vector<Module> modules;
  for (int i = 0; i < count; ++i) {
    modules.push_back({static_cast<std::size_t>(i), family, minimum_width});
  }
  return modules;
}

// Four Character modules of 300 at 1120 cannot share one row, since 4 × 300 = 1200 already exceeds
// 1120. Three would leave the last one alone, so the result is 2 and 2. The families come out as
// General, FilterAndEnvelope, Character whatever their input order, and the two Character modules
// 0 and 3 share a row although they were apart in the input.
TEST(PlanRows, CutsFamiliesIntoEvenRows) {
  struct Case {
    const char* what;
    std::vector<Module> modules;
    int width;
    std::vector<Row> rows;
  };
  const Case cases[] = {
      {"five of a family at 1200 give 3 and 2",
       Same(Family::Character, 5, 120),
       1200,
       {{Family::Character, {0, 1, 2}}, {Family::Character, {3, 4}}}},
      {"four that do not fit and three that would leave one give 2 and 2",
       Same(Family::Character, 4, 300),
       1120,
       {{Family::Character, {0, 1}}, {Family::Character, {2, 3}}}},
      {"families come in their order, each keeping its own order",
       {{0, Family::Character, 120},
        {1, Family::FilterAndEnvelope, 170},
        {2, Family::General, 200},
        {3, Family::Character, 120}},
       700,
       {{Family::General, {2}}, {Family::FilterAndEnvelope, {1}}, {Family::Character, {0, 3}}}},
      {"a module wider than the width gets its own row",
       Same(Family::General, 1, 2000),
       500,
       {{Family::General, {0}}}},
      {"two that do not fit side by side split",
       Same(Family::General, 2, 400),
       700,
       {{Family::General, {0}}, {Family::General, {1}}}},
      {"no modules give no rows", {}, 800, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same width of 12 is passed to every case, so only the modules and the width change
    // between rows of the table.
    EXPECT_EQ(PlanRows(c.modules, c.width, 12), c.rows);
  }
}

}  // namespace
}  // namespace vantorel::desktop::layout_policy
