#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "desktop/foundation/elastic_control.h"
#include "desktop/workbench/workbench_bindings.h"
#include "dsp/control_catalogue.h"

// The numeric tile of the source workbench: one control shown as a caption, an elastic slider
// with an editable value text, a modulation button and, for the three source levels, a mute
// button. It reads the workbench's patch through its binding and hands every edit back through
// it. Message thread only.
namespace vantorel::desktop {

inline constexpr const char* kModTargetIdPrefix = "mod-target-";
inline constexpr const char* kMuteSourceIdPrefix = "mute-source-";
inline constexpr const char* kModButtonTooltip =
    "Add or edit LFO, envelope, expression or macro modulation for this parameter.";
inline constexpr const char* kMuteTooltip = "Mute/unmute this source; keep its level and settings.";
inline constexpr const char* kMuteCaption = "MUTE";
inline constexpr const char* kUnmuteCaption = "UNMUTE";
inline constexpr const char* kLockSuffix = " / LOCK";
inline constexpr const char* kOutputCutoffCaption = "OUTPUT CUTOFF";

// The caption a numeric control shows for a control (without the lock suffix).
juce::String SourceNumericCaption(dsp::ControlId id);
// Whether the compact form of the control is a dial rather than a precision bar.
bool SourceNumericDial(dsp::ControlId id, bool compact);
// The height of the caption row for a tile of that height.
int SourceNumericCaptionRow(int height, bool compact);

class SourceNumeric : public juce::Component {
 public:
  SourceNumeric(SourceModuleBinding binding, dsp::ControlId control, bool compact);
  ~SourceNumeric() override;

  void SetSourceAccent(int index);
  void Refresh();
  void resized() override;

  dsp::ControlId control;
  SourceModuleBinding binding;
  visual_v2::ElasticControl slider;
  juce::Label caption;
  juce::TextButton mute;
  juce::TextButton modulation;
  bool hasMute = false;
  bool compact = false;
};

}  // namespace vantorel::desktop
