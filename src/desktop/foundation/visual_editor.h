#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>
#include <functional>

#include "dsp/control_catalogue.h"
#include "dsp/filters.h"
#include "dsp/patch.h"

// Direct manipulation of one sound source of a whole patch copy: a drag on a schematic picture
// (waveform sketch, filter response, envelopes, LFO curve) or on a rail of a row list writes the
// controls behind it and hands the edited patch to the owner. The pictures are computed from the
// patch, never from live audio. Message thread only.
namespace vantorel::desktop {

namespace visual_editor_text {
inline constexpr const char* kSourceCaption = "Source sketch / drag X + Y";
inline constexpr const char* kAmpEnvelopeTitle = "Amp envelope / preview";
inline constexpr const char* kFilterEnvelopeTitle = "Filter envelope / preview";
inline constexpr const char* kRowsCaption = "Dot: on/off / rail: amount";
inline constexpr const char* kGuideSuffix = " / guide";
inline constexpr const char* kResonanceJoin = "   /   RES ";
inline constexpr const char* kLfoPrefix = "LFO 1   ";
inline constexpr const char* kLfoJoin = " / ";
inline constexpr const char* kSourceJoin = "  /  ";
inline constexpr std::array<const char*, 4> kStagePrefixes = {"A ", "D ", "S ", "R "};
// By filter type: low-pass, band-pass, high-pass, notch, ladder.
inline constexpr std::array<const char*, 5> kFilterNames = {
    "LOW PASS / 12 dB", "BAND PASS", "HIGH PASS / 12 dB", "NOTCH", "LADDER / 24 dB"};
}  // namespace visual_editor_text

// What the editor shows and edits.
enum class VisualArea : int { Source = 0, Filter = 1, Shape = 2, Space = 3, Motion = 4, Mix = 5 };
inline constexpr int kVisualAreaCount = 6;

// The effect rows of the SPACE area: saturation, tone, chorus, delay and reverb amounts.
inline constexpr std::array<dsp::ControlId, 5> kFxIds = {dsp::ControlId{141}, dsp::ControlId{142},
                                                         dsp::ControlId{143}, dsp::ControlId{146},
                                                         dsp::ControlId{149}};
inline constexpr std::array<const char*, 5> kFxNames = {"DRIVE", "TONE", "CHORUS", "DELAY",
                                                        "REVERB"};

inline constexpr dsp::ControlId kVisualLfoRate{154};
inline constexpr dsp::ControlId kVisualLfoDepth{155};
inline constexpr dsp::ControlId kVisualBusCutoff{9};
inline constexpr dsp::ControlId kVisualBusResonance{10};

// The editor height from which the SHAPE area stacks the filter envelope under the amp envelope.
inline constexpr int kVisualTwoEnvelopeHeight = 210;
// Presses left of this many pixels from a row list's plot edge land on the row's on/off dot.
inline constexpr float kVisualDotWidth = 23.0f;
// A row's rail starts this far right of the plot's left edge and is this much narrower.
inline constexpr float kVisualRailStart = 106.0f;
inline constexpr float kVisualRailShrink = 112.0f;

// The plot rectangle of an editor of the given size in an area; in SHAPE `filterEnvelope`
// chooses the lower of the two envelope plots when both fit.
juce::Rectangle<float> VisualEditorPlot(int area, int width, int height, bool filterEnvelope);

// The rows of SPACE (5) and MIX (4); 0 in the other areas.
int VisualRowCount(int area);
// The row under a height inside a row list's plot, clamped to the rows.
int VisualRowAt(juce::Rectangle<float> plot, int rows, float y);
// The control a row's rail writes: the effect amount, or the level of a display source.
dsp::ControlId VisualRowControl(int area, int row);
// The row's on/off flag: the effect's switch, or the display source's layer switch.
bool VisualRowOn(const dsp::Patch& patch, int area, int row);
void ToggleVisualRow(dsp::Patch& patch, int area, int row);
// The row's caption: the effect's name or the source's engine name.
const char* VisualRowName(int area, int row);

// The filter the FILTER area shows: the bus filter's or the source's cutoff id (resonance is the
// next id) and its type.
dsp::ControlId VisualFilterCutoff(bool busFilter, std::size_t source);
dsp::FilterType VisualFilterType(const dsp::Patch& patch, bool busFilter, std::size_t source);

// The envelope points of a source's amp or filter envelope, in pixels of a plot.
std::array<juce::Point<float>, 4> VisualEnvelopePixels(const dsp::Patch& patch, std::size_t source,
                                                       bool filter, juce::Rectangle<float> plot);
// The point nearest to a position; the lower index on equal distances.
int NearestVisualHandle(const std::array<juce::Point<float>, 4>& points, juce::Point<float> at);

// The control a pop-up click asks the menu of, in an area after the press chose the envelope
// and its handle; `row` is the row under the pointer in SPACE and MIX.
dsp::ControlId VisualMenuControl(int area, std::size_t source, bool busFilter, bool filterEnvelope,
                                 int handle, int row);

// What a drag position writes in an area, given the plot it lies over.
struct VisualEditTarget {
  int area = 0;
  std::size_t source = 0;
  bool busFilter = false;
  bool filterEnvelope = false;
  int handle = 0;
};
void ApplyVisualEdit(dsp::Patch& patch, const VisualEditTarget& target, juce::Rectangle<float> plot,
                     juce::Point<float> position);

// The source sketch's value at t = 0..1 across the plot (four cycles; one table cycle for the
// wavetable), and the height it draws at as a fraction of the plot from its top.
float VisualSourceValue(const dsp::Patch& patch, std::size_t source, float t);
float VisualSketchHeight(float value);

class VisualEditor : public juce::Component {
 public:
  VisualEditor();

  std::function<void(const dsp::Patch&)> onEdit;
  std::function<void(dsp::ControlId, juce::Component*)> onControlMenu;
  // Transparent: the theme's colour of the source.
  juce::Colour accent = juce::Colours::transparentBlack;
  dsp::Patch patch;
  std::size_t source = 0;
  int area = 0;
  bool busFilter = false;
  bool filterEnvelope = false;
  bool dragging = false;
  int handle = 0;

  void SetPatch(const dsp::Patch& next, std::size_t nextSource);
  juce::Rectangle<float> Plot(bool filter) const;
  void EditAt(juce::Point<float> position);

  void paint(juce::Graphics& g) override;
  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;

  void DrawSource(juce::Graphics& g);
  void DrawEnvelope(juce::Graphics& g, bool filter);

 private:
  juce::Colour Accent() const;
  void DrawFilter(juce::Graphics& g);
  void DrawLfo(juce::Graphics& g);
  void DrawRows(juce::Graphics& g);
};

}  // namespace vantorel::desktop
