#include "io/patch_migration.h"

#include <span>

#include "dsp/patch_sanitize.h"

namespace vantorel::io {
namespace {

using dsp::ControlId;

// Every field that names a control: macro targets, mod and rhythm route destinations and
// engine route controls.
template <typename Visit>
void ForEachControlTarget(dsp::Patch& patch, Visit visit) {
  for (auto& macro : patch.macro) {
    for (auto& target : macro.target) visit(target.control);
  }
  for (auto& route : patch.mod.route) visit(route.destination);
  for (auto& module : patch.rhythm.modules) {
    for (auto& route : module.route) visit(route.destination);
  }
  for (auto& route : patch.route.engine) visit(route.control);
}

// Ids that meant another control (or nothing) in texts older than the version that gave them
// their current meaning; such targets are cleared rather than aimed at the wrong control.
std::span<const ControlId> IdsWithoutMeaningIn(std::uint32_t version) {
  static constexpr ControlId kIds[] = {dsp::kControlBright, dsp::kControlFmOutput1,
                                       dsp::kControlWavetableTable, dsp::kControlWavetablePitch};
  // Each version gave meaning to one more id of the list, from the front.
  const std::span<const ControlId> ids(kIds);
  if (version <= 13) return ids;
  if (version <= 15) return ids.subspan(1);
  if (version == 16) return ids.subspan(2);
  if (version == 17) return ids.subspan(3);
  return {};
}

}  // namespace

void MigratePatch(std::uint32_t version, dsp::Patch& patch) {
  // Versions 1 to 4 stored source filter switches that meant something else.
  if (version >= 1 && version <= 4) {
    for (auto& source : patch.mix.engine) source.filter_enabled = false;
  }
  // Before version 16 only the first operator was heard.
  if (version <= 15) patch.fm.output = {true, false, false, false};

  const std::span<const ControlId> cleared = IdsWithoutMeaningIn(version);
  if (!cleared.empty()) {
    ForEachControlTarget(patch, [&](ControlId& control) {
      for (const ControlId id : cleared) {
        if (control == id) control = dsp::kNoControl;
      }
    });
  }

  dsp::SanitizePatch(patch);

  // Before version 15 the release stages were not stored: derive them from the envelopes.
  if (version <= 14) {
    patch.release_stages_resolved = false;
    dsp::ResolveReleaseStages(patch);
  }
}

}  // namespace vantorel::io
