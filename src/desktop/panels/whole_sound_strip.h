#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

#include "desktop/design/panel_actions_rules.h"
#include "desktop/foundation/elastic_control.h"
#include "dsp/patch.h"

// "MASTER OUT": the six controls that act on the whole sound after every source. It edits its
// own patch copy and hands every edit to its owner. Message thread only.
namespace vantorel::desktop {

inline constexpr const char* kWholeSoundStripId = "whole-sound-strip";

// Where the captions and sliders of a strip of the given size sit, slot by slot.
struct WholeSoundLayout {
  std::array<juce::Rectangle<int>, 6> captions, sliders;
  juce::Rectangle<int> actions;
};
WholeSoundLayout LayoutWholeSoundStrip(int width, int height);

class WholeSoundStrip : public juce::Component {
 public:
  static constexpr std::array<dsp::ControlId, 6> kPrimaryIds = {
      dsp::ControlId{194}, dsp::ControlId{185}, dsp::ControlId{195},
      dsp::ControlId{196}, dsp::ControlId{176}, dsp::ControlId{197}};

  WholeSoundStrip();
  ~WholeSoundStrip() override;

  std::function<void(const dsp::Patch&)> onChange;
  std::function<void(bool)> onGesture;
  std::function<void(dsp::ControlId, juce::Component*)> onControlMenu;

  void SetPatch(const dsp::Patch& patch);
  void Submit(const dsp::Patch& patch);
  juce::Component* ControlView(dsp::ControlId id);
  const dsp::Patch& PatchCopy() const { return patch_; }

  void paint(juce::Graphics& g) override;
  void resized() override;

  std::array<visual_v2::ElasticControl, 6> sliders{
      visual_v2::ElasticControl{ui::ElasticRole::kLevel},
      visual_v2::ElasticControl{ui::ElasticRole::kCutoff},
      visual_v2::ElasticControl{ui::ElasticRole::kResonance},
      visual_v2::ElasticControl{ui::ElasticRole::kTone},
      visual_v2::ElasticControl{ui::ElasticRole::kWarmth},
      visual_v2::ElasticControl{ui::ElasticRole::kWidth}};
  std::array<juce::Label, 6> captions;
  // DICE/LOCK for the whole-sound random panel, whose lock protects the entire patch.
  PanelActions actions{kPanelActionsRules};

 private:
  bool refreshing_ = false;
  dsp::Patch patch_;
};

}  // namespace vantorel::desktop
