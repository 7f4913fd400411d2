#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

#include "desktop/design/panel_actions_rules.h"
#include "desktop/foundation/elastic_control.h"
#include "desktop/foundation/visual_editor.h"
#include "desktop/panels/panel_housing.h"
#include "dsp/patch.h"

// The classic two-oscillator panel: OSC 1, OSC 2 and VCF columns over the envelopes, with an
// optional modulation patch bay. It edits the subtractive source of its own patch copy and hands
// every edit to its owner. Message thread only.
namespace vantorel::desktop {

inline constexpr const char* kClassicViewId = "classic-view";
inline constexpr const char* kClassicPresentStatus =
    "Two oscillators. One filter. Shape the amplitude and filter envelopes below.";
inline constexpr const char* kClassicAbsentStatus =
    "Subtractive source is absent. Init Classic starts a subtractive patch.";
inline constexpr std::size_t kClassicControlCount = 14;
inline constexpr std::array<dsp::ControlId, kClassicControlCount> kClassicIds = {
    dsp::ControlId{158}, dsp::ControlId{159}, dsp::ControlId{160}, dsp::ControlId{7},
    dsp::ControlId{161}, dsp::ControlId{162}, dsp::ControlId{163}, dsp::ControlId{164},
    dsp::ControlId{89},  dsp::ControlId{90},  dsp::ControlId{77},  dsp::ControlId{95},
    dsp::ControlId{154}, dsp::ControlId{155}};

// The combo items a patch shows. OSC 1: 1 saw, 2 pulse, 3 triangle, 4 sine, 5 a blend; OSC 2: the
// waveform byte + 1, item 1 for a byte out of range; filter: 1..4 the mode, 5 the ladder.
int ClassicOsc1Item(const dsp::Patch& patch);
int ClassicOsc2Item(const dsp::Patch& patch);
int ClassicFilterItem(const dsp::Patch& patch);
// Whether the subtractive source plays: its architecture, a hybrid weight above 0.00001 or a
// typed route taking its audio.
bool ClassicSourcePresent(const dsp::Patch& patch);
// INIT CLASSIC: a fresh two-oscillator ladder patch keeping the performance settings and the
// rhythm modules of `current`.
dsp::Patch InitClassicPatch(const dsp::Patch& current);
// The waveform sketch's value at phase 0..1 (two cycles) for an OSC combo item.
float ClassicWaveValue(int item, float phase, float pulseWidth);

// The section rectangles of the view (OSC 1, OSC 2, VCF, ENVELOPES, PATCH BAY) and where the
// header parts sit.
struct ClassicLayout {
  std::array<juce::Rectangle<int>, 5> sections;
  juce::Rectangle<int> init, toggle, title, status;
  int top_row = 0;
};
ClassicLayout LayoutClassicView(int width, int height, bool patchBayOpen);
// The controls each section's DICE/LOCK strip owns (the PATCH BAY strip owns a whole panel).
std::vector<dsp::ControlId> ClassicStripControls(std::size_t strip);

// What a click on a patch bay destination does with an armed source kind: the slot whose bypass
// toggled, the new slot, or -1 when every slot is taken or locked.
int PatchClassicCable(dsp::Patch& patch, dsp::ModSourceKind kind, dsp::ControlId target);

class ClassicView : public juce::Component {
 public:
  struct Control {
    visual_v2::ElasticControl slider{ui::ElasticRole::kGeneric};
    juce::Label caption;
    dsp::ControlId id = dsp::kNoControl;
  };

  // The modulation patch bay: source jacks on top, destination jacks below, a cable per enabled
  // route between them.
  class Cables : public juce::Component {
   public:
    explicit Cables(ClassicView* owner);
    juce::Point<float> Source(int index) const;
    juce::Point<float> Destination(int index) const;
    juce::Path Cable(int source, int destination) const;
    // The (source, destination) pairs of the drawn cables, with their routes' targets.
    std::vector<std::pair<int, int>> Shown() const;
    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    ClassicView* const owner;
    int armed = -1;
  };

  ClassicView();
  ~ClassicView() override;

  std::function<void(const dsp::Patch&)> onChange;
  std::function<void(dsp::ControlId, juce::Component*)> onControlMenu;

  void SetPatch(const dsp::Patch& patch);
  void ObservePatch(const dsp::Patch& patch);
  void Submit();
  void Init();
  const dsp::Patch& PatchCopy() const { return patch_; }
  dsp::Patch& EditablePatch() { return patch_; }
  bool PatchBayOpen() const { return patchBayOpen_; }

  void paint(juce::Graphics& g) override;
  void resized() override;

  Cables cables;
  // DICE/LOCK per section: OSC 1, OSC 2, VCF, ENVELOPES over their controls; PATCH BAY over the
  // modulation panel.
  std::array<PanelActions, 5> strips{
      {PanelActions{kPanelActionsRules}, PanelActions{kPanelActionsRules},
       PanelActions{kPanelActionsRules}, PanelActions{kPanelActionsRules},
       PanelActions{kPanelActionsRules}}};
  std::array<Control, kClassicControlCount> controls;
  juce::ComboBox osc1Wave, osc2Wave, filterType;
  juce::TextButton init, patchBayToggle;
  juce::Label title, status;
  // The subtractive filter's response and its amp and filter envelopes, edited by dragging.
  VisualEditor filterEditor, envelopeEditor;

 private:
  void Adopt(const dsp::Patch& patch);

  dsp::Patch patch_;
  ClassicLayout layout_;
  PanelHousing housing_;  // the section panels and their captions
  bool refreshing_ = false;
  bool patchBayOpen_ = false;
};

}  // namespace vantorel::desktop
