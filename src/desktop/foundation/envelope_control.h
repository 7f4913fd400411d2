#pragma once

#include <array>
#include <cstddef>

#include "desktop/foundation/graph_control.h"
#include "desktop/foundation/layer_edit_helpers.h"

namespace vantorel::desktop {

namespace performance {

// The four schematic envelope points A, D, S and R of a source's amp envelope, or of its filter
// envelope, as fractions of a plot with y measured from the top. Each stage owns a fixed band;
// the points move inside their bands with the normalised control values. A source past the
// wavetable source reads as the wavetable source.
std::array<juce::Point<float>, 4> EnvelopePoints(const dsp::Patch& patch, std::size_t source,
                                                 bool filter);

// The inverse of the schematic: writes the stage that handle 0..3 (A, D, S, R) of four stage
// controls stands for at a point given as fractions of the plot. The decay handle also sets the
// sustain level; any other handle writes nothing.
void DragEnvelopeStages(dsp::Patch& patch, const std::array<dsp::ControlId, 4>& stages, int handle,
                        Point p);
// The same for a source's amp envelope, or its filter envelope when `filter` is set.
void DragEnvelope(dsp::Patch& patch, std::size_t source, bool filter, int handle, Point p);

}  // namespace performance

inline constexpr const char* kEnvelopeTitle = "ENVELOPE";
inline constexpr const char* kEnvelopeTooltip =
    "Drag A left/right for attack, D for decay and sustain, S up/down for sustain, and R "
    "left/right for release. This is a schematic stage preview, not a linear-time trace. The "
    "sustain hold and gate-off marker are illustrative; sustain edits level only. Type exact "
    "durations and levels below.";
inline constexpr const char* kReleaseCaption = "RELEASE";
inline constexpr const char* kReleaseOffCaption = "RELEASE OFF";
inline constexpr const char* kReleaseOnTooltip =
    "Release at key-up. Right-click for release and modulation options.";
inline constexpr const char* kReleaseOffTooltip =
    "This release is bypassed. Right-click to enable it, or choose its release stage in Tools > "
    "Release stages.";
inline constexpr const char* kGateOffLabel = "Gate off";

// The graph control of one four-stage envelope (attack, decay, sustain, release) over any four
// control ids in that order: a schematic stage preview with four handles and four value fields.
class EnvelopeControl : public musical::GraphControl {
 public:
  explicit EnvelopeControl(std::array<dsp::ControlId, 4> stages);
  ~EnvelopeControl() override;

  // The four schematic points of the copy, as fractions of the graph area.
  std::array<juce::Point<float>, 4> Points() const;
  // The point nearest to a pixel position; the earlier point on equal distances.
  int Nearest(juce::Point<float> pixel) const;
  // Where "Gate off" prints: centred over the marker, or beside it when the sustain handle rises
  // into the label's row and would cover it (right of the marker, left where that runs out).
  struct GateOffPlacement {
    juce::Rectangle<float> area;
    juce::Justification justification;
  };
  GateOffPlacement GateOffLabel() const;
  // Applies the drag rule of `dragPoint` at a pixel position and submits.
  void EditAt(juce::Point<float> pixel);

  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;
  void paint(juce::Graphics& g) override;
  void resized() override;
  void Refresh() override;

  std::array<dsp::ControlId, 4> stageControls;
  int dragPoint = 0;
  bool dragging = false;

 private:
  juce::Point<float> ToPixels(juce::Point<float> fraction) const;
};

}  // namespace vantorel::desktop
