#pragma once

#include <string>

#include "desktop/design/design_graph.h"
#include "desktop/design/design_history.h"
#include "dsp/control_access.h"
#include "dsp/patch.h"

namespace vantorel::desktop::test {

// "s" + std::to_string(i) trips a false -Wrestrict in GCC 12's inlined string code.
inline std::string Numbered(const char* prefix, int i) {
  std::string text(prefix);
  text.append(std::to_string(i));
  return text;
}

// A hybrid patch whose four source weights (subtractive, FM, additive, wavetable) are given.
inline dsp::Patch Hybrid(float sub, float fm, float add, float table) {
  dsp::Patch patch;
  patch.architecture = dsp::Architecture::Hybrid;
  dsp::WriteControlUnchecked(patch, static_cast<dsp::ControlId>(69), sub);
  dsp::WriteControlUnchecked(patch, static_cast<dsp::ControlId>(70), fm);
  dsp::WriteControlUnchecked(patch, static_cast<dsp::ControlId>(71), add);
  dsp::WriteControlUnchecked(patch, static_cast<dsp::ControlId>(204), table);
  return patch;
}

// A real history: a root and `variations` appended variations. Every `branchEvery`-th one opens
// a new branch from the current node; after a branch, the next `stepBack` variations go on from
// the branch's parent, so the tree spreads over many lanes.
inline DesignHistory BranchingHistory(int variations, int branchEvery = 3) {
  DesignHistory history;
  const DesignHistory::Preview preview = design::Preview(dsp::Patch{});
  history.Reset("root", preview);
  for (int i = 1; i <= variations; ++i) {
    const bool branch = branchEvery > 0 && i % branchEvery == 0;
    if (i % 7 == 0 && !history.nodes.empty()) history.current = history.nodes[0].id;
    history.Append(Numbered("s", i), branch ? "Randomize" : "Mutate", preview, branch);
  }
  return history;
}

}  // namespace vantorel::desktop::test
