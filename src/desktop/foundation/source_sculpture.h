#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "desktop/foundation/volume_cache.h"
#include "dsp/control_catalogue.h"
#include "dsp/patch.h"
#include "ui/material_geometry.h"
#include "ui/surface_theme.h"

namespace vantorel::desktop::visual_v2 {

inline constexpr const char* kSourceSculptureId = "source-sculpture";
inline constexpr const char* kSourceSculptureTooltip =
    "Shape this source directly. The detailed controls below remain available for precision.";
inline constexpr std::size_t kSculptureHandleCount = 6;

// One handle of the sculpture: the control it moves, its caption and where it sits along the
// body (0..1).
struct SculptureHandle {
  dsp::ControlId id = dsp::kNoControl;
  const char* caption = "";
  float position = 0.0f;
};

// One sound source of the patch as a lump of shaded material the musician shapes directly: six
// handles on its upper edge and six readout boxes below it each move one control of the source,
// and the outline follows the six controls. It edits its own copy of the patch and reports every
// change to its owner. Message thread only.
class SourceSculpture : public juce::Component, public juce::SettableTooltipClient {
 public:
  SourceSculpture();
  ~SourceSculpture() override;

  // Shows a new patch and source (a source above 4 shows the wavetable source). A patch that
  // arrives during a drag replaces the copy; the drag goes on from its start value.
  void SetPatch(const dsp::Patch& next, std::size_t shownSource);
  void SetSignalLevel(float linearPeak);
  // The strip form shown above a rack of the same controls: the body and its handles only, no
  // readout boxes; a handle under the pointer or in a drag shows its value in place of its
  // caption. Repaints when the form changes.
  void SetCompact(bool strip);
  bool Compact() const { return compact; }
  ui::SurfaceTheme ShownTheme() const;

  std::array<SculptureHandle, kSculptureHandleCount> Handles() const;
  ui::SourceMaterialState MaterialState() const;
  juce::Rectangle<float> Field() const;
  // The readout box of a handle.
  juce::Rectangle<int> ControlBounds(int handle) const;
  static ui::ElasticRole ControlRole(int handle);
  juce::Path BodyPath() const;
  juce::Point<float> HandlePoint(int handle) const;
  juce::Rectangle<float> HandleLabelBounds(int handle) const;
  juce::Rectangle<float> HandleLabelBounds(int handle, float handleY) const;
  // The handle a point stands for: its readout box, a handle within reach, or the body under it;
  // -1 for none.
  int Hit(juce::Point<float> point) const;
  juce::String ValueText(dsp::ControlId id) const;
  void EditAt(juce::Point<float> point);

  void paint(juce::Graphics& g) override;
  void mouseMove(const juce::MouseEvent& event) override;
  void mouseExit(const juce::MouseEvent& event) override;
  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;

  std::function<void(dsp::ControlId, float, bool)> onControlEdit;
  std::function<void(bool)> onGesture;
  std::function<void(dsp::ControlId, juce::Component*)> onContextClick;
  dsp::Patch patch;
  std::size_t source = 0;
  int hover = -1;
  int active = -1;
  bool fromBox = false;
  juce::Point<float> pressPoint;
  juce::Point<float> dragPoint;
  float startValue = 0.0f;
  float level = 0.0f;
  bool compact = false;
  VolumeCache bodyCache;
  VolumeCache backCache;
  VolumeCache middleCache;

 private:
  bool Narrow() const;
  float HeaderHeight() const;
  std::vector<ui::Point> Outline() const;
  juce::Point<float> HandlePointOn(int handle, const std::vector<ui::Point>& outline) const;
  float NormalizedValue(dsp::ControlId id) const;
};

}  // namespace vantorel::desktop::visual_v2
