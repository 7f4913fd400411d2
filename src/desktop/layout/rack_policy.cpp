/*
 * Sorts a rack's modules into rows by the kind of their titles. GetFamily maps a title to a
 * Family, trying the operator prefixes first and then an exact match against the table.
 * MaximumColumns turns a family's width thresholds into a column limit. PlanRows groups the
 * modules by family value and cuts each family's run into rows that respect both that limit and
 * the summed minimum widths.
 */
#include "desktop/layout/rack_policy.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace vantorel::desktop::layout_policy {
namespace {

constexpr std::string_view kOperatorPrefix = "Operator ";
constexpr std::string_view kOperatorModulationPrefix = "Modulation into operator ";

struct TitleFamily {
  std::string_view title;
  Family family;
};

// Titles must match exactly; a title that is not listed and has no operator prefix falls back to
// General.
constexpr std::array kTitleFamilies{
    TitleFamily{"Waveform mix", Family::General},
    TitleFamily{"Filter", Family::FilterAndEnvelope},
    TitleFamily{"Amp envelope", Family::FilterAndEnvelope},
    TitleFamily{"Shared filter", Family::FilterAndEnvelope},
    TitleFamily{"Filter envelope", Family::FilterAndEnvelope},
    TitleFamily{"Shared amp envelope", Family::FilterAndEnvelope},
    TitleFamily{"Vibrato", Family::Character},
    TitleFamily{"Unison", Family::Character},
    TitleFamily{"Macros", Family::Character},
    TitleFamily{"Character", Family::Character},
    TitleFamily{"Layer weight", Family::Character},
    TitleFamily{"Analog drift", Family::Character},
    TitleFamily{"Output character", Family::Character},
    TitleFamily{"Velocity response", Family::Character},
    TitleFamily{"Output", Family::Output},
    TitleFamily{"Level and sends", Family::Output},
    TitleFamily{"Delay", Family::Effect},
    TitleFamily{"Reverb", Family::Effect},
    TitleFamily{"Chorus", Family::Effect},
};

// The widths from which a family's row may hold 4, 3 or 2 modules; 0 means never.
struct ColumnThresholds {
  int four;
  int three;
  int two;
};

// A zero threshold for four or three skips that count, while every family here has a nonzero
// threshold for two.
ColumnThresholds ThresholdsFor(Family family) {
  switch (family) {
    case Family::Operator:
    case Family::OperatorModulation:
      return {1120, 0, 570};
    case Family::FilterAndEnvelope:
      return {0, 880, 610};
    case Family::Character:
      return {1120, 680, 520};
    case Family::Output:
      return {0, 0, 700};
    case Family::Effect:
      return {0, 1040, 700};
    case Family::General:
      break;
  }
  return {0, 1020, 600};
}

std::size_t CeilDivide(std::size_t value, std::size_t divisor) {
  return (value + divisor - 1) / divisor;
}

}  // namespace

Family GetFamily(std::string_view /*source*/, std::string_view title) {
  if (title.starts_with(kOperatorPrefix)) return Family::Operator;
  if (title.starts_with(kOperatorModulationPrefix)) return Family::OperatorModulation;
  for (const TitleFamily& entry : kTitleFamilies) {
    if (entry.title == title) return entry.family;
  }
  return Family::General;
}

int MaximumColumns(Family family, int width) {
  const ColumnThresholds thresholds = ThresholdsFor(family);
  // Example: Character at width 700 gets 3, since 700 is at least 680 but below 1120.
  if (thresholds.four > 0 && width >= thresholds.four) return 4;
  if (thresholds.three > 0 && width >= thresholds.three) return 3;
  if (width >= thresholds.two) return 2;
  return 1;
}

std::vector<Row> PlanRows(std::vector<Module> modules, int width, int gap) {
  // The sort is stable, so modules of one family keep their input order, and rows come out in
  // ascending family value.
  std::stable_sort(modules.begin(), modules.end(), [](const Module& a, const Module& b) {
    return static_cast<std::int32_t>(a.family) < static_cast<std::int32_t>(b.family);
  });
  std::vector<Row> rows;
  std::size_t next = 0;
  while (next < modules.size()) {
    const Family family = modules[next].family;
    std::size_t run_end = next;
    while (run_end < modules.size() && modules[run_end].family == family) ++run_end;
    const auto columns = static_cast<std::size_t>(MaximumColumns(family, width));
    while (next < run_end) {
      const std::size_t remaining = run_end - next;
      // Spreads the run evenly: first ceil(remaining / columns) rows, then ceil(remaining / rows)
      // modules per row. Example: 5 modules with 4 columns need 2 rows, so this row takes 3 and
      // the next takes 2, rather than 4 and 1.
      std::size_t count = std::min(columns, CeilDivide(remaining, CeilDivide(remaining, columns)));
      while (count >= 2) {
        // Gaps and minimum widths are summed in 64 bits. When they exceed the width, the row drops
        // one module and retries, down to 2.
        std::int64_t total = std::int64_t{gap} * static_cast<std::int64_t>(count - 1);
        for (std::size_t k = 0; k < count; ++k) total += modules[next + k].minimumWidth;
        // Example: 4 modules that do not fit four across shrink to 3. Since 4 == 3 + 1, the row
        // then takes 2, giving rows of 2 and 2.
        if (total <= width) {
          // Three or four in a row would leave a lone module for the last row: even it out.
          if (count != 2 && remaining == count + 1) --count;
          break;
        }
        --count;
      }
      // A single module wider than the rack still gets a row of its own.
      count = std::max<std::size_t>(count, 1);
      Row row{family, {}};
      row.modules.reserve(count);
      for (std::size_t k = 0; k < count; ++k) row.modules.push_back(modules[next + k].index);
      rows.push_back(std::move(row));
      next += count;
    }
  }
  return rows;
}

}  // namespace vantorel::desktop::layout_policy
