#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vantorel::desktop::layout_policy {

// The kin of a module title. The values order the rows of a rack, lower first; 1 and 5 are
// not used by any title.
enum class Family : std::int32_t {
  General = 0,
  Operator = 2,
  OperatorModulation = 3,
  FilterAndEnvelope = 4,
  Character = 6,
  Output = 7,
  Effect = 8,
};

struct Module {
  std::size_t index = 0;  // the module's index in the arrangement
  Family family = Family::General;
  int minimumWidth = 0;
};

struct Row {
  Family family = Family::General;
  std::vector<std::size_t> modules;  // left to right

  friend bool operator==(const Row&, const Row&) = default;
};

// The family of a module title; the source name plays no part today.
Family GetFamily(std::string_view source, std::string_view title);

// The most modules (at least 1) one row of the family may hold at the width.
int MaximumColumns(Family family, int width);

// Groups the modules by family (in family order, keeping their order within a family) and cuts
// each family into rows as even as the family's column limit and the width allow.
std::vector<Row> PlanRows(std::vector<Module> modules, int width, int gap);

}  // namespace vantorel::desktop::layout_policy
