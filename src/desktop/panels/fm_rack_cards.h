#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "desktop/foundation/envelope_control.h"
#include "desktop/foundation/graph_control.h"
#include "dsp/control_catalogue.h"
#include "dsp/patch.h"
#include "ui/fm_connection.h"

// The cards of the compact FM rack: the operator cards, the shape cards, the value strips, the
// free-routing matrix, the connection preset row and the signal-flow view, with the painters and
// colours they share. The rack places them on the control board's canvas and keeps them in step
// with the patch; every edit leaves through a graph control's onChange. Message thread only.
namespace vantorel::desktop::fm_rack {

// Texts the cards show or set, spelled once.
inline constexpr const char* kCardIdPrefix = "rack-component-fm-";
inline constexpr const char* kCompositionGroup = "fm-compact";
inline constexpr const char* kOperatorCardId = "operator-";
inline constexpr const char* kOperatorCardName = "FM / Operator ";
inline constexpr const char* kEnvelopeButtonIdPrefix = "fm-op-envelope-";
inline constexpr const char* kEnvelopeButtonText = "Envelope";
inline constexpr const char* kRatioCaption = "Ratio";
inline constexpr const char* kLevelCaption = "Level";
inline constexpr const char* kFeedbackCaption = "Feedback";
inline constexpr const char* kOperatorTitle = "Operator ";
inline constexpr const char* kStatusInactive = "INACTIVE";
inline constexpr const char* kStatusModulator = "MODULATOR";
inline constexpr const char* kStatusOutput = "OUTPUT";
inline constexpr const char* kStatusOutputMod = "OUTPUT + MOD";
inline constexpr const char* kUnusedText = "Unused in this connection preset";
inline constexpr const char* kModulatesText = "Modulates ";
inline constexpr const char* kFeedsOutputText = "Feeds output";
inline constexpr const char* kFeedsOutputAfterText = " \xc2\xb7 Feeds output";
inline constexpr const char* kTargetSeparator = " + ";
inline constexpr const char* kFreeRoutingTitle = "FREE ROUTING";
inline constexpr const char* kFromCaption = "FROM \xe2\x86\x93";
inline constexpr const char* kToCaption = "TO ";
inline constexpr const char* kConnectionAmountCaption = "Connection amount";
inline constexpr const char* kToOutputCaption = "To output";
inline constexpr const char* kRouteIdPrefix = "fm-route-";
inline constexpr const char* kRouteAmountId = "fm-route-amount";
inline constexpr const char* kOutputIdPrefix = "fm-output-";
inline constexpr const char* kOutputCaptionPrefix = "Op ";
inline constexpr const char* kPresetIdPrefix = "fm-preset-";
inline constexpr const char* kConnectionsTitle = "CONNECTIONS";
inline constexpr const char* kConnectionsHint = "Arrows show modulation direction";
inline constexpr const char* kFreeMiniature = "1 \xc2\xb7 2 \xc2\xb7 3 \xc2\xb7 4";
inline constexpr const char* kSignalTitle = "SIGNAL FLOW    ";
inline constexpr const char* kNoOutputText = "NONE";
inline constexpr const char* kToOutputSuffix = " \xe2\x86\x92 OUTPUT";
inline constexpr const char* kOutText = "OUT";

// Component properties the cards read or write beyond the layout system's own.
inline constexpr const char* kContentMinHeightProperty = "fmCompactContentMinHeight";
inline constexpr const char* kSourceEditorPanelProperty = "sourceEditorPanel";

// The rack's colours by the role they play, taken from the current surface theme; the accent is
// the FM source's category colour.
enum class RackRole { PanelFill, PanelOutline, Ink, Dim, Well, Raised };
juce::Colour RackColour(RackRole role);
juce::Colour RackAccent();

// The shared painters: a rounded card panel over the rectangle, and the ink font and colour.
void Panel(juce::Graphics& g, juce::Rectangle<int> bounds);
void Ink(juce::Graphics& g, float size, bool bold);

// The flow drawing of a patch's routing into a rectangle (full form in the signal view, compact
// form in the preset buttons).
void Flow(juce::Graphics& g, juce::Rectangle<float> area, const dsp::Patch& patch, bool compact);

// What an operator does in the patch's routing, and how its card says so.
struct OperatorRole {
  bool output = false;
  bool linked = false;
  juce::String targets;  // the operators it modulates, "2 + 4"
};
OperatorRole ReadOperatorRole(const dsp::Patch& patch, int index);
juce::String OperatorStatus(const OperatorRole& role);
juce::String OperatorDescription(const OperatorRole& role);
// The operators heard, "2 + 4" or "NONE", followed by " → OUTPUT".
juce::String OutputText(const dsp::Patch& patch);

// Tags every value field of a graph with the control it edits, so the live modulation marks
// find the rack's fields as they find every other control.
void TagControlViews(musical::GraphControl& graph);

// Geometry, in each card's own pixels.
struct OperatorCardGeometry {
  juce::Rectangle<int> viewport;
  int contentWidth = 1;
  int contentHeight = 1;
  juce::Rectangle<int> strip;
  juce::Rectangle<int> button;
  juce::Rectangle<int> envelope;
};
OperatorCardGeometry LayoutOperatorCard(int width, int height, bool expanded);
juce::Rectangle<int> ShapeCardViewport(int width, int height);
juce::Rectangle<int> ScalarFieldBounds(int width, int height, int count, int index);
juce::Rectangle<int> RouteCellBounds(int width, int from, int to);
juce::Rectangle<int> RouteAmountBounds(int width);
juce::Rectangle<int> RouteOutputBounds(int width, int k);
juce::Rectangle<int> PresetButtonBounds(int width, int k);

// The base of the operator and shape cards: a transparent panel whose children take the clicks.
class Card : public juce::Component {
 public:
  explicit Card(const juce::String& id);
  void paint(juce::Graphics& g) override;
};

// A strip of value fields shown as rack knobs with their captions above.
class Scalars : public musical::GraphControl {
 public:
  explicit Scalars(const std::vector<std::pair<dsp::ControlId, juce::String>>& fields);
  void resized() override;
  void paint(juce::Graphics& g) override;
};

class OperatorCard : public Card {
 public:
  explicit OperatorCard(int index);
  void resized() override;
  void paint(juce::Graphics& g) override;
  // Flips the envelope open or closed, as the envelope button does.
  void Toggle();

  int index;
  bool expanded = false;
  Scalars values;
  EnvelopeControl envelope;
  dsp::Patch patch;
  juce::Component content;
  juce::Viewport viewport;
  juce::TextButton envelopeButton;
  std::function<void()> onToggle;
};

class ShapeCard : public Card {
 public:
  ShapeCard(const juce::String& id, const juce::String& titleText,
            std::unique_ptr<musical::GraphControl> control);
  void resized() override;
  void paint(juce::Graphics& g) override;

  juce::String title;
  std::unique_ptr<musical::GraphControl> graph;
  dsp::Patch patch;
  juce::Viewport viewport;
};

// The free-routing matrix: twelve cells that choose which link the amount field edits, and the
// four output switches.
class FreeRouting : public musical::GraphControl {
 public:
  FreeRouting();
  void Refresh() override;
  // The cells' tints follow the surface theme.
  void lookAndFeelChanged() override;
  void resized() override;
  void paint(juce::Graphics& g) override;
  // What a click on a cell and on an output toggle does.
  void SelectCell(int from, int to);
  void OutputClicked(int k);

  juce::TextButton* Cell(int from, int to) { return cells[Index(from, to)].get(); }
  musical::ValueField* amount = nullptr;
  std::array<std::unique_ptr<juce::TextButton>, 16> cells;
  std::array<juce::ToggleButton, 4> outputs;
  int selectedFrom = 0;
  int selectedTo = 1;

 private:
  static std::size_t Index(int from, int to) { return static_cast<std::size_t>(4 * from + to); }
};

class Connections;

class PresetButton : public juce::Button {
 public:
  PresetButton(Connections& row, ui::FmConnection preset);
  void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
  void clicked() override;

  Connections& row;
  ui::FmConnection preset;
  // A default patch with this preset applied: what the miniature draws.
  dsp::Patch miniature;
};

// The row of six connection presets.
class Connections : public juce::Component {
 public:
  Connections();
  void resized() override;
  void paint(juce::Graphics& g) override;

  std::vector<std::unique_ptr<PresetButton>> buttons;
  std::function<void(ui::FmConnection)> onChoose;
};

// The signal-flow view of the shown connection.
class Signal : public juce::Component {
 public:
  void paint(juce::Graphics& g) override;

  dsp::Patch patch;
  ui::FmConnection connection = ui::FmConnection::Free;
};

}  // namespace vantorel::desktop::fm_rack
