#pragma once

// Builds the view of one source that the row and placement rules read, from a module list.

#include <string_view>
#include <vector>

#include "desktop/layout/composed_placements.h"
#include "desktop/layout/sample_rack_board.h"
#include "desktop/layout/source_rows.h"

namespace vantorel::desktop::rack_detail {

// The name must outlive the view (a string literal does).
inline SourceModules SourceOf(const std::vector<RackModuleSpec>& modules, std::string_view name,
                              int width, int gap = 12, bool source_rack = false,
                              bool customised = false) {
  SourceModules source;
  source.modules = modules.data();
  source.count = modules.size();
  source.name = name;
  source.width = width;
  source.gap = gap;
  source.sourceRack = source_rack;
  source.customised = customised;
  for (std::size_t i = 0; i < modules.size(); ++i) {
    if (modules[i].rack == name) source.members.push_back(i);
  }
  return source;
}

// A module whose single control is resized, so that its minimum width is width + 20.
inline RackModuleSpec WideModule(std::string rack, std::string title, int control, int width) {
  RackModuleSpec module = sample::Module(std::move(rack), std::move(title), 0, {}, {});
  module.controls.push_back({static_cast<dsp::ControlId>(control), width, 148});
  return module;
}

// A module without panel holding n default controls, numbered from the first id.
inline RackModuleSpec PlainModule(std::string rack, std::string title, int first_control, int n) {
  RackModuleSpec module = sample::Module(std::move(rack), std::move(title), 0, {}, {});
  for (int i = 0; i < n; ++i) {
    module.controls.push_back({static_cast<dsp::ControlId>(first_control + i), 128, 148});
  }
  return module;
}

// The titles of a row list, for readable expectations.
inline std::vector<std::vector<std::string>> Titles(const std::vector<RackModuleSpec>& modules,
                                                    const ModuleRows& rows) {
  std::vector<std::vector<std::string>> titles;
  for (const ModuleRow& row : rows) {
    titles.emplace_back();
    for (std::size_t index : row) titles.back().push_back(modules[index].module);
  }
  return titles;
}

}  // namespace vantorel::desktop::rack_detail
