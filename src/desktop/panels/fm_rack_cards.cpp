/*
 * Draws and builds the FM rack's parts: palette-mapped colours and painters, the operator flow
 * diagram, the words that name an operator's role, pure geometry functions, and the card
 * components the rack places. Each card holds a patch copy that the rack sets. The graph-based
 * parts (value strips, envelopes, the routing matrix) edit through GraphControl, while the preset
 * row only asks its owner to apply a connection. The geometry functions turn sizes into rectangles
 * at fixed pixel offsets, and the painters draw labels at matching offsets, so the two must move
 * together. Operator controls come seven per operator: three values, then four envelope stages.
 */
#include "desktop/panels/fm_rack_cards.h"

#include <algorithm>
#include <cmath>

#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/value_field.h"
#include "desktop/panels/fm_routing_control.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop::fm_rack {
namespace {

namespace prop = layout_property;

// The FM source's category colour: the same accent the board gives the FM rack.
constexpr unsigned kFmAccentIndex = 1;
// Operator n's ratio, level and feedback are 18 + 7n to 20 + 7n, and its envelope is 21 + 7n to 24
// + 7n; for the second operator (n = 1) that is 25 to 27 and 28 to 31.
constexpr int kOperatorControlStride = 7;
constexpr int kFirstOperatorControl = 18;
constexpr int kFirstOperatorEnvelope = 21;
constexpr int kFirstOutputControl = 198;
// Spaces between the envelope button's caption and its + or − sign.
constexpr int kEnvelopeButtonSpaces = 30;
// The content a closed and an open operator card needs, below which its viewport scrolls.
constexpr int kClosedContentHeight = 124;
constexpr int kOpenContentHeight = 276;
// Width kept for the vertical scroll bar beside an open operator card's content and beside every
// shape card's graph.
constexpr int kScrollBarRoom = 12;
// Content height a shape card's graph keeps when it sets no minimum of its own.
constexpr int kDefaultContentMinHeight = 150;
constexpr int kHeaderInset = 10;

dsp::ControlId Id(int id) {
  return static_cast<dsp::ControlId>(id);
}

// Rounds toward negative infinity, unlike integer division: FloorDiv(-7, 4) is -2 where -7 / 4 is
// -1.
int FloorDiv(int a, int b) {
  return static_cast<int>(std::floor(static_cast<double>(a) / static_cast<double>(b)));
}

// Calls setVisible only on a real change.
void ShowOnly(juce::Component& component, bool visible) {
  if (component.isVisible() != visible) component.setVisible(visible);
}

}  // namespace

// ---- colours and painters -------------------------------------------------------------------

juce::Colour RackColour(RackRole role) {
  // Any role outside the listed ones falls back to the ink colour.
  switch (role) {
    case RackRole::PanelFill:
      return PaletteColour(PaletteRole::Field);
    case RackRole::PanelOutline:
      return PaletteColour(PaletteRole::Line);
    case RackRole::Ink:
      return PaletteColour(PaletteRole::Ink);
    case RackRole::Dim:
      return PaletteColour(PaletteRole::MutedInk);
    case RackRole::Well:
      return PaletteColour(PaletteRole::Window);
    case RackRole::Raised:
      return PaletteColour(PaletteRole::Surface);
  }
  return PaletteColour(PaletteRole::Ink);
}

juce::Colour RackAccent() {
  return visual::Colour(kFmAccentIndex);
}

// Offset by half a pixel and shrunk by one so the one-pixel outline lands on pixel centres inside
// the bounds; sizes under one pixel clamp to zero.
void Panel(juce::Graphics& g, juce::Rectangle<int> bounds) {
  const juce::Rectangle<float> r(static_cast<float>(bounds.getX()) + 0.5f,
                                 static_cast<float>(bounds.getY()) + 0.5f,
                                 static_cast<float>(std::max(bounds.getWidth() - 1, 0)),
                                 static_cast<float>(std::max(bounds.getHeight() - 1, 0)));
  g.setColour(RackColour(RackRole::PanelFill));
  g.fillRoundedRectangle(r, 8.0f);
  g.setColour(RackColour(RackRole::PanelOutline));
  g.drawRoundedRectangle(r, 8.0f, 1.0f);
}

// Sets the font and ink colour that the next text drawn uses.
void Ink(juce::Graphics& g, float size, bool bold) {
  g.setFont(musical::Font(size, bold));
  g.setColour(RackColour(RackRole::Ink));
}

// Link and node positions come from ui::FmFlow; this code only strokes and fills them.
void Flow(juce::Graphics& g, juce::Rectangle<float> area, const dsp::Patch& patch, bool compact) {
  const ui::FmFlowGeometry flow =
      ui::FmFlow(patch, area.getX(), area.getY(), area.getWidth(), area.getHeight(), compact);
  const juce::Colour accent = RackAccent();
  const float cy = flow.centre_y, r = flow.radius;
  g.setColour(accent);
  for (std::size_t i = 0; i < flow.link_count; ++i) {
    const ui::FmFlowLink& link = flow.links[i];
    juce::Path path;
    path.startNewSubPath(link.x0, link.y);
    // Curved links bend through their control point; straight ones run along the link's row.
    if (link.curved)
      path.quadraticTo(link.control_x, link.control_y, link.x1, link.y);
    else
      path.lineTo(link.x1, link.y);
    // The arrow head's arms go back from the end point by 4 pixels times the link's direction and
    // 3 pixels above and below, so the head follows the way the link runs.
    const float d = static_cast<float>(link.direction);
    path.startNewSubPath(link.x1 - 4.0f * d, link.y - 3.0f);
    path.lineTo(link.x1, link.y);
    path.lineTo(link.x1 - 4.0f * d, link.y + 3.0f);
    g.strokePath(path, juce::PathStrokeType(1.3f));
  }
  // The full view adds a wire from each sounding operator's node down to 5 pixels above the
  // bottom, across to 19 pixels from the right and up to the out label, which takes the rightmost
  // 38 pixels.
  if (!compact) {
    const float bottom = area.getBottom() - 5.0f, right = area.getRight() - 19.0f;
    g.setColour(RackColour(RackRole::Dim));
    for (int k = 0; k < 4; ++k) {
      if (!ui::FmOutputOn(patch, k)) continue;
      const float x = flow.node_x[static_cast<std::size_t>(k)];
      juce::Path wire;
      wire.startNewSubPath(x, cy + 13.0f);
      wire.lineTo(x, bottom);
      wire.lineTo(right, bottom);
      wire.lineTo(right, cy + 5.0f);
      g.strokePath(wire, juce::PathStrokeType(1.0f));
    }
    g.setFont(musical::Font(10.0f, false));
    g.drawText(
        kOutText,
        juce::Rectangle<float>(area.getRight() - 38.0f, area.getY(), 38.0f, area.getHeight()),
        juce::Justification::centred, false);
  }
  // Nodes are drawn last, over the links. Sounding operators are filled with the darkened accent,
  // and operators ui::FmOperatorActive rejects fade to 35% opacity.
  for (int k = 0; k < 4; ++k) {
    const bool output = ui::FmOutputOn(patch, k);
    const float alpha = ui::FmOperatorActive(patch, k) ? 1.0f : 0.35f;
    const float x = flow.node_x[static_cast<std::size_t>(k)];
    const juce::Rectangle<float> circle(x - r, cy - r, 2.0f * r, 2.0f * r);
    g.setColour((output ? accent.darker(0.6f) : RackColour(RackRole::Raised)).withAlpha(alpha));
    g.fillEllipse(circle);
    g.setColour((output ? accent : RackColour(RackRole::Dim)).withAlpha(alpha));
    g.drawEllipse(circle, 1.0f);
    g.setColour(RackColour(RackRole::Ink).withAlpha(alpha));
    g.setFont(musical::Font(compact ? 9.0f : 12.0f, true));
    g.drawText(juce::String(k + 1), circle.toNearestInt(), juce::Justification::centred, false);
  }
}

// ---- roles ----------------------------------------------------------------------------------

OperatorRole ReadOperatorRole(const dsp::Patch& patch, int index) {
  // An operator counts as linked when it modulates, or is modulated by, any other operator; its
  // own feedback (k == index) is skipped. targets lists only the operators it modulates, 1-based:
  // the first operator feeding the second and fourth gives "2", the separator, "4".
  OperatorRole role;
  role.output = ui::FmOutputOn(patch, index);
  for (int k = 0; k < 4; ++k) {
    if (k == index) continue;
    if (ui::FmLink(patch, k, index) > 0.0f || ui::FmLink(patch, index, k) > 0.0f)
      role.linked = true;
    if (ui::FmLink(patch, index, k) > 0.0f) {
      if (role.targets.isNotEmpty()) role.targets << kTargetSeparator;
      role.targets << juce::String(k + 1);
    }
  }
  return role;
}

// Four states: neither output nor linked, linked without output, output alone, and output that
// also modulates.
juce::String OperatorStatus(const OperatorRole& role) {
  if (!role.output && !role.linked) return kStatusInactive;
  if (!role.output) return kStatusModulator;
  return role.targets.isEmpty() ? kStatusOutput : kStatusOutputMod;
}

// The modulates phrase comes first, so an output operator that has targets takes the "after"
// wording for its output phrase.
juce::String OperatorDescription(const OperatorRole& role) {
  if (!role.output && !role.linked) return kUnusedText;
  juce::String text;
  if (role.targets.isNotEmpty()) text << kModulatesText << role.targets;
  if (role.output)
    text << juce::String::fromUTF8(role.targets.isNotEmpty() ? kFeedsOutputAfterText
                                                             : kFeedsOutputText);
  return text;
}

// Sounding operators by number, e.g. "1", the separator, "3", or the no-output text when none
// sounds; the suffix follows in every case.
juce::String OutputText(const dsp::Patch& patch) {
  juce::String heard;
  for (int k = 0; k < 4; ++k) {
    if (!ui::FmOutputOn(patch, k)) continue;
    if (heard.isNotEmpty()) heard << kTargetSeparator;
    heard << juce::String(k + 1);
  }
  return (heard.isEmpty() ? juce::String(kNoOutputText) : heard) +
         juce::String::fromUTF8(kToOutputSuffix);
}

// Stamps each value field with its current control id as a property, so a field that is rebound
// must be tagged again.
void TagControlViews(musical::GraphControl& graph) {
  for (const auto& field : graph.values)
    field->getProperties().set(prop::kControl, static_cast<int>(field->controlId));
}

// ---- geometry -------------------------------------------------------------------------------

OperatorCardGeometry LayoutOperatorCard(int width, int height, bool expanded) {
  // The viewport starts 56 pixels down, under the header and description lines, with 8-pixel
  // margins; a card 64 or fewer pixels tall gets a zero-height viewport. Closed content ends with
  // the envelope button at 124 and open content with the envelope at 276, and content is never
  // shorter than the viewport. The rack's row heights fit without scrolling: 192 gives a 128-pixel
  // viewport and 344 gives 280.
  OperatorCardGeometry geometry;
  geometry.viewport = {8, 56, std::max(width - 16, 0), height - 16 > 48 ? height - 64 : 0};
  const int vw = geometry.viewport.getWidth();
  // Only open content leaves the scroll-bar room; the width never drops below 1.
  geometry.contentWidth = std::max(expanded ? vw - kScrollBarRoom : vw, 1);
  geometry.contentHeight =
      std::max(geometry.viewport.getHeight(), expanded ? kOpenContentHeight : kClosedContentHeight);
  const int cw = geometry.contentWidth;
  geometry.strip = {0, 0, cw, 94};
  geometry.button = {0, 98, cw, 26};
  geometry.envelope = {0, 130, cw, 146};
  return geometry;
}

// Sits under a 35-pixel title with 10-pixel margins, and a card 45 or fewer pixels tall gets none.
// The 199-pixel amp envelope card gets a 154-pixel view.
juce::Rectangle<int> ShapeCardViewport(int width, int height) {
  return {10, 35, std::max(width - 20, 0), height - 20 > 25 ? height - 45 : 0};
}

// Splits the width into equal columns by floor division, with a 4-pixel inset each side and an
// 18-pixel caption band above. For width 235 and three fields the columns are 78, 78 and 79 wide,
// so the fields sit at 4, 82 and 160, 70, 70 and 71 wide. A column of 8 or less gives zero width,
// and no fields give an empty rectangle.
juce::Rectangle<int> ScalarFieldBounds(int width, int height, int count, int index) {
  if (count <= 0) return {};
  const int left = FloorDiv(width * index, count);
  const int right = FloorDiv(width * (index + 1), count);
  const int column = right - left;
  const int h = std::max(height, 0);
  // A strip shorter than 18 pixels gives its fields no height.
  const int y = std::min(h, 18);
  return {left + 4, y, column <= 8 ? 0 : column - 8, h - y};
}

// Forms a four-column grid over width − 88, right of an 80-pixel row-label gutter, with rows 33
// apart from 57, 28 tall, and a 4-pixel gap between cells. For width 1000 each column is 228, so
// from = 2, to = 1 lands at (308, 123), 224 × 28.
juce::Rectangle<int> RouteCellBounds(int width, int from, int to) {
  const int inner = width - 88;
  const int left = 80 + FloorDiv(inner * to, 4);
  const int right = 80 + FloorDiv(inner * (to + 1), 4);
  return {left, 57 + 33 * from, std::max(right - left - 4, 0), 28};
}

// Starts after the caption FreeRouting::paint draws from 12 to 137. Below width 233 it keeps 80
// pixels instead of width − 152.
juce::Rectangle<int> RouteAmountBounds(int width) {
  return {139, 194, width < 233 ? 80 : width - 152, 25};
}

// Four equal toggles after the output caption at 12 to 77, on the row at 229.
juce::Rectangle<int> RouteOutputBounds(int width, int k) {
  return {79 + FloorDiv((width - 90) * k, 4), 229, FloorDiv(width - 90, 4), 26};
}

// Six slots across width − 40, with the 40 left over spread as 8-pixel gaps. For width 640 each
// slot is 100 wide, at 0, 108 and so on up to 540, the last ending at 640.
juce::Rectangle<int> PresetButtonBounds(int width, int k) {
  const int a = width - 40;
  const int left = FloorDiv(a * k, 6);
  return {left + 8 * k, 23, FloorDiv(a * (k + 1), 6) - left, 62};
}

// ---- card base ------------------------------------------------------------------------------

Card::Card(const juce::String& id) {
  // Every card joins the rack's composition group with the same 210 × 150 minimum. It passes
  // clicks through to its children but takes none itself.
  setComponentID(kCardIdPrefix + id);
  auto& p = getProperties();
  p.set(prop::kCompositionGroup, kCompositionGroup);
  p.set(prop::kCompositionVersion, 2);
  p.set(prop::kCompositionMembers, 9);
  p.set(prop::kControlContainer, true);
  p.set(prop::kComponent, true);
  p.set(prop::kMinWidth, 210);
  p.set(prop::kMinHeight, 150);
  setInterceptsMouseClicks(false, true);
}

void Card::paint(juce::Graphics& g) {
  Panel(g, getLocalBounds());
}

// ---- value strip ----------------------------------------------------------------------------

constexpr float kScalarCaptionSqueeze = 0.7f;

// One value field per (control, caption) pair in the order given, which is also their
// left-to-right order in resized.
Scalars::Scalars(const std::vector<std::pair<dsp::ControlId, juce::String>>& fields)
    : musical::GraphControl({}) {
  for (const auto& [id, caption] : fields)
    AddValue(id, caption, std::make_unique<musical::ValueField>());
  SetRackPresentation(true);
  SetAccent(RackAccent());
  // Full-size rack knobs: the strip has room for them, unlike a graph's field row.
  for (const auto& field : values) field->getProperties().set(prop::kGraphKnob, false);
}

void Scalars::resized() {
  const int n = static_cast<int>(values.size());
  for (int k = 0; k < n; ++k)
    values[static_cast<std::size_t>(k)]->setBounds(
        ScalarFieldBounds(getWidth(), getHeight(), n, k));
}

// Captions go in the 17-pixel band above each field that ScalarFieldBounds leaves; 0.7 is the
// narrowest horizontal squeeze drawFittedText may apply.
void Scalars::paint(juce::Graphics& g) {
  if (static_cast<bool>(getProperties().getWithDefault(kSourceEditorPanelProperty, false)))
    Panel(g, getLocalBounds());
  g.setFont(musical::Font(11.0f, false));
  g.setColour(RackColour(RackRole::Dim));
  for (const auto& field : values) {
    const juce::Rectangle<int> f = field->getBounds();
    // A narrow card squeezes "Feedback" and "Vibrato depth" before it would cut them.
    g.drawFittedText(field->caption, juce::Rectangle<int>(f.getX(), 0, f.getWidth(), 17),
                     juce::Justification::centred, 1, kScalarCaptionSqueeze);
  }
}

// ---- operator card --------------------------------------------------------------------------

OperatorCard::OperatorCard(int operatorIndex)
    : Card(kOperatorCardId + juce::String(operatorIndex + 1)),
      index(operatorIndex),
      values(
          {{Id(kFirstOperatorControl + kOperatorControlStride * operatorIndex), kRatioCaption},
           {Id(kFirstOperatorControl + 1 + kOperatorControlStride * operatorIndex), kLevelCaption},
           {Id(kFirstOperatorControl + 2 + kOperatorControlStride * operatorIndex),
            kFeedbackCaption}}),
      envelope({Id(kFirstOperatorEnvelope + kOperatorControlStride * operatorIndex),
                Id(kFirstOperatorEnvelope + 1 + kOperatorControlStride * operatorIndex),
                Id(kFirstOperatorEnvelope + 2 + kOperatorControlStride * operatorIndex),
                Id(kFirstOperatorEnvelope + 3 + kOperatorControlStride * operatorIndex)}) {
  // The envelope graph drops its own title in favour of the card's header and starts hidden inside
  // the scrolled content. The viewport shows the content without owning it and scrolls vertically
  // only.
  setName(kOperatorCardName + juce::String(index + 1));
  envelope.SetTitle({});
  envelope.SetAccent(RackAccent());
  envelopeButton.setComponentID(kEnvelopeButtonIdPrefix + juce::String(index + 1));
  envelopeButton.getProperties().set(prop::kNavigation, true);
  envelopeButton.onClick = [this] { Toggle(); };
  content.addAndMakeVisible(values);
  content.addAndMakeVisible(envelopeButton);
  content.addChildComponent(envelope);
  viewport.setViewedComponent(&content, false);
  viewport.setScrollBarsShown(true, false);
  viewport.getProperties().set(prop::kManagedGeometry, true);
  addAndMakeVisible(viewport);
}

// onToggle lets the rack lay out again, but resized is called here as well. When the other card in
// the row is already open, the row height stays the same, so these bounds do not change and JUCE
// would not call resized.
void OperatorCard::Toggle() {
  expanded = !expanded;
  if (onToggle) onToggle();
  resized();
  repaint();
}

void OperatorCard::resized() {
  const OperatorCardGeometry geometry = LayoutOperatorCard(getWidth(), getHeight(), expanded);
  viewport.setBounds(geometry.viewport);
  content.setSize(geometry.contentWidth, geometry.contentHeight);
  values.setBounds(geometry.strip);
  envelopeButton.setBounds(geometry.button);
  envelopeButton.setButtonText(kEnvelopeButtonText +
                               juce::String::repeatedString(" ", kEnvelopeButtonSpaces) +
                               (expanded ? "-" : "+"));
  envelope.setBounds(geometry.envelope);
  // A closed card hides the envelope rather than removing it.
  ShowOnly(envelope, expanded);
}

// The header holds a numbered badge and title on the left and the status word right-aligned from x
// = 137. The description line sits at 36, just above the viewport at 56.
void OperatorCard::paint(juce::Graphics& g) {
  const int w = getWidth();
  Panel(g, getLocalBounds());
  const OperatorRole role = ReadOperatorRole(patch, index);
  const bool active = role.output || role.linked;
  const juce::Rectangle<int> badge(12, 11, 23, 23);
  g.setColour(RackAccent().withAlpha(0.18f));
  g.fillRoundedRectangle(badge.toFloat(), 4.0f);
  Ink(g, 12.0f, true);
  g.drawText(juce::String(index + 1), badge, juce::Justification::centred, false);
  g.drawText(kOperatorTitle + juce::String(index + 1), juce::Rectangle<int>(43, 11, 100, 23),
             juce::Justification::centredLeft, true);
  g.setFont(musical::Font(10.0f, false));
  g.setColour(active ? RackAccent() : RackColour(RackRole::Dim));
  // Narrow cards squeeze the word rather than cut it.
  g.drawFittedText(OperatorStatus(role),
                   juce::Rectangle<int>(137, 11, std::max(w - 137, 10) - 10, 23),
                   juce::Justification::centredRight, 1, 0.6f);
  g.setColour(RackColour(RackRole::Dim));
  g.drawFittedText(OperatorDescription(role), juce::Rectangle<int>(13, 36, w - 26, 18),
                   juce::Justification::centredLeft, 1);
}

// ---- shape card -----------------------------------------------------------------------------

ShapeCard::ShapeCard(const juce::String& id, const juce::String& titleText,
                     std::unique_ptr<musical::GraphControl> control)
    : Card(id), title(titleText), graph(std::move(control)) {
  // The graph's own title gives way to the card's, drawn in paint; the viewport shows the graph
  // without taking ownership of it.
  setName(title);
  graph->SetTitle({});
  graph->SetAccent(RackAccent());
  viewport.setViewedComponent(graph.get(), false);
  viewport.setScrollBarsShown(true, false);
  addAndMakeVisible(viewport);
}

void ShapeCard::resized() {
  const juce::Rectangle<int> view = ShapeCardViewport(getWidth(), getHeight());
  viewport.setBounds(view);
  // The graph keeps scroll-bar room and is never shorter than its minimum (150 unless set). The
  // rack's 196-pixel filter envelope card gives a 151-pixel view, above its 100 minimum, so it
  // does not scroll.
  const int minimum = static_cast<int>(
      graph->getProperties().getWithDefault(kContentMinHeightProperty, kDefaultContentMinHeight));
  graph->setSize(std::max(1, view.getWidth() - kScrollBarRoom),
                 std::max(view.getHeight(), minimum));
}

void ShapeCard::paint(juce::Graphics& g) {
  Panel(g, getLocalBounds());
  Ink(g, 12.0f, true);
  g.drawText(title, juce::Rectangle<int>(13, 8, getWidth() - 26, 20),
             juce::Justification::centredLeft, true);
}

// ---- free routing ---------------------------------------------------------------------------

FreeRouting::FreeRouting() : musical::GraphControl({}) {
  // The single amount field starts bound to the routing control from operator 1 to 2; SelectCell
  // rebinds it to whichever cell is picked.
  amount = &AddValue(FmRoutingCellControl(1, 2), kConnectionAmountCaption,
                     std::make_unique<musical::ValueField>());
  amount->setComponentID(kRouteAmountId);
  // Twelve cells, one per ordered pair of different operators.
  for (int from = 0; from < 4; ++from) {
    for (int to = 0; to < 4; ++to) {
      if (from == to) continue;
      auto cell = std::make_unique<juce::TextButton>();
      cell->setComponentID(kRouteIdPrefix + juce::String(from + 1) + "-" + juce::String(to + 1));
      cell->onClick = [this, from, to] { SelectCell(from, to); };
      addAndMakeVisible(*cell);
      cells[Index(from, to)] = std::move(cell);
    }
  }
  for (int k = 0; k < 4; ++k) {
    juce::ToggleButton& toggle = outputs[static_cast<std::size_t>(k)];
    toggle.setButtonText(kOutputCaptionPrefix + juce::String(k + 1));
    toggle.setComponentID(kOutputIdPrefix + juce::String(k + 1));
    toggle.onClick = [this, k] { OutputClicked(k); };
    addAndMakeVisible(toggle);
  }
  Refresh();
}

void FreeRouting::Refresh() {
  const juce::Colour accent = RackAccent();
  for (int from = 0; from < 4; ++from) {
    for (int to = 0; to < 4; ++to) {
      if (from == to) continue;
      juce::TextButton& cell = *cells[Index(from, to)];
      const float value = ui::FmLink(patch, from, to);
      cell.setButtonText(musical::CompactNumber(value, 2));
      // Values show two digits, and linked cells get an accent tint instead of the well colour.
      cell.setToggleState(from == selectedFrom && to == selectedTo, juce::dontSendNotification);
      const juce::Colour fill = value > 0.0f ? accent.withAlpha(0.2f) : RackColour(RackRole::Well);
      cell.setColour(juce::TextButton::buttonColourId, fill);
      // The selected cell keeps its tint and is outlined in the accent by the look and feel.
      cell.setColour(juce::TextButton::buttonOnColourId,
                     fill.overlaidWith(accent.withAlpha(0.35f)));
    }
  }
  // dontSendNotification keeps the toggles quiet, so mirroring the patch writes nothing back.
  for (int k = 0; k < 4; ++k)
    outputs[static_cast<std::size_t>(k)].setToggleState(ui::FmOutputOn(patch, k),
                                                        juce::dontSendNotification);
}

// Cell colours come from the palette, so a look-and-feel change reruns Refresh with busy held
// true; the setter restores busy when it leaves scope.
void FreeRouting::lookAndFeelChanged() {
  musical::GraphControl::lookAndFeelChanged();
  const juce::ScopedValueSetter<bool> guard(busy, true);
  Refresh();
}

void FreeRouting::SelectCell(int from, int to) {
  selectedFrom = from;
  selectedTo = to;
  // Cells are 0-based and routing controls 1-based. Tagging again updates the field's stored
  // control id after the rebind.
  BindValue(*amount, FmRoutingCellControl(from + 1, to + 1), kConnectionAmountCaption);
  amount->setComponentID(kRouteAmountId);
  TagControlViews(*this);
  Refresh();
  repaint();
}

void FreeRouting::OutputClicked(int k) {
  // By the time onClick runs, the toggle already shows its new state. The copy takes 1 or 0 at
  // output control 198 + k before Submit.
  const bool on = outputs[static_cast<std::size_t>(k)].getToggleState();
  dsp::WriteControl(patch, Id(kFirstOutputControl + k), on ? 1.0f : 0.0f);
  Submit();
}

void FreeRouting::resized() {
  const int w = getWidth();
  for (int from = 0; from < 4; ++from)
    for (int to = 0; to < 4; ++to)
      if (from != to) cells[Index(from, to)]->setBounds(RouteCellBounds(w, from, to));
  amount->setBounds(RouteAmountBounds(w));
  for (int k = 0; k < 4; ++k)
    outputs[static_cast<std::size_t>(k)].setBounds(RouteOutputBounds(w, k));
}

// Labels follow the grid RouteCellBounds uses, with columns starting at 78 and rows 2 pixels
// higher and 4 taller than the cells.
void FreeRouting::paint(juce::Graphics& g) {
  const int w = getWidth();
  const int inner = w - 88;
  Panel(g, getLocalBounds());
  Ink(g, 11.0f, true);
  g.drawText(kFreeRoutingTitle, juce::Rectangle<int>(12, 8, w - 24, 18),
             juce::Justification::centredLeft, true);
  g.setFont(musical::Font(10.0f, false));
  g.setColour(RackColour(RackRole::Dim));
  g.drawText(juce::String::fromUTF8(kFromCaption), juce::Rectangle<int>(10, 33, 65, 20),
             juce::Justification::centred, true);
  for (int c = 0; c < 4; ++c) {
    const int left = 78 + FloorDiv(inner * c, 4);
    const int width = FloorDiv(inner * (c + 1), 4) - FloorDiv(inner * c, 4);
    g.drawText(kToCaption + juce::String(c + 1), juce::Rectangle<int>(left, 33, width, 20),
               juce::Justification::centred, true);
    g.drawText(kOperatorTitle + juce::String(c + 1), juce::Rectangle<int>(10, 55 + 33 * c, 65, 32),
               juce::Justification::centred, true);
    // Row c and column c meet on the diagonal, where the feedback caption stands in for a cell.
    g.drawText(kFeedbackCaption, juce::Rectangle<int>(left, 55 + 33 * c, width, 32),
               juce::Justification::centred, true);
  }
  g.drawText(kConnectionAmountCaption, juce::Rectangle<int>(12, 194, 125, 25),
             juce::Justification::centredLeft, true);
  g.drawText(kToOutputCaption, juce::Rectangle<int>(12, 229, 65, 26),
             juce::Justification::centredLeft, true);
}

// ---- preset row -----------------------------------------------------------------------------

PresetButton::PresetButton(Connections& owner, ui::FmConnection value)
    : juce::Button(juce::String(ui::kFmConnectionNames[static_cast<std::size_t>(value)].data())),
      row(owner),
      preset(value) {
  // Ids carry the enum's number. The miniature is a patch with the preset applied, used only for
  // the button's diagram.
  setComponentID(kPresetIdPrefix + juce::String(static_cast<int>(value)));
  getProperties().set(prop::kNavigation, true);
  ui::ApplyFmConnection(miniature, preset);
}

void PresetButton::clicked() {
  // The click leaves the toggle state alone; the rack's Refresh sets it from the connection it
  // settles on.
  if (row.onChoose) row.onChoose(preset);
}

void PresetButton::paintButton(juce::Graphics& g, bool highlighted, bool down) {
  const int w = getWidth(), h = getHeight();
  const bool on = getToggleState();
  const juce::Colour accent = RackAccent();
  const juce::Rectangle<float> r(0.5f, 0.5f, static_cast<float>(std::max(w - 1, 0)),
                                 static_cast<float>(std::max(h - 1, 0)));
  g.setColour(on ? accent.withAlpha(0.15f) : RackColour(RackRole::Raised));
  g.fillRoundedRectangle(r, 6.0f);
  const juce::Colour outline = RackColour(RackRole::PanelOutline);
  g.setColour(on ? accent : (highlighted || down) ? outline.brighter(0.25f) : outline);
  g.drawRoundedRectangle(r, 6.0f, 1.0f);
  // Free shows a text glyph where the other presets draw their compact flow diagram.
  if (preset == ui::FmConnection::Free) {
    Ink(g, 12.0f, false);
    g.drawText(juce::String::fromUTF8(kFreeMiniature), juce::Rectangle<int>(0, 7, w, 22),
               juce::Justification::centred, false);
  } else {
    Flow(g, {5.5f, 5.5f, static_cast<float>(std::max(w - 11, 0)), 25.0f}, miniature, true);
  }
  Ink(g, 11.0f, false);
  g.drawFittedText(getButtonText(), juce::Rectangle<int>(3, 35, w - 6, 22),
                   juce::Justification::centred, 1);
}

Connections::Connections() {
  // Buttons follow the enum order, so buttons[k] holds preset k.
  for (std::size_t k = 0; k < ui::kFmConnectionCount; ++k) {
    buttons.push_back(std::make_unique<PresetButton>(*this, static_cast<ui::FmConnection>(k)));
    addAndMakeVisible(*buttons.back());
  }
}

void Connections::resized() {
  for (std::size_t k = 0; k < buttons.size(); ++k)
    buttons[k]->setBounds(PresetButtonBounds(getWidth(), static_cast<int>(k)));
}

void Connections::paint(juce::Graphics& g) {
  const int w = getWidth();
  const bool panel =
      static_cast<bool>(getProperties().getWithDefault(kSourceEditorPanelProperty, false));
  if (panel) Panel(g, getLocalBounds());
  // On a panel of its own the header keeps clear of the rounded corners.
  const int inset = panel ? kHeaderInset : 0;
  Ink(g, 11.0f, false);
  g.drawText(kConnectionsTitle, juce::Rectangle<int>(inset, 0, 150, 18),
             juce::Justification::centredLeft, true);
  g.setColour(RackColour(RackRole::Dim));
  g.setFont(musical::Font(10.0f, false));
  g.drawText(kConnectionsHint, juce::Rectangle<int>(160, 0, w - 160 - inset, 18),
             juce::Justification::centredRight, true);
}

// ---- signal view ----------------------------------------------------------------------------

void Signal::paint(juce::Graphics& g) {
  const int w = getWidth(), h = getHeight();
  const bool panel =
      static_cast<bool>(getProperties().getWithDefault(kSourceEditorPanelProperty, false));
  if (panel) Panel(g, getLocalBounds());
  const int inset = panel ? kHeaderInset : 0;
  Ink(g, 11.0f, false);
  // The modulo keeps the name lookup inside the table for any connection value.
  const auto name =
      ui::kFmConnectionNames[static_cast<std::size_t>(connection) % ui::kFmConnectionCount];
  g.drawText(kSignalTitle + juce::String(std::string(name)),
             juce::Rectangle<int>(inset, 0, w / 2 - inset, 20), juce::Justification::centredLeft,
             true);
  g.setColour(RackAccent());
  g.drawText(OutputText(patch), juce::Rectangle<int>(w / 2, 0, w / 2 - inset, 20),
             juce::Justification::centredRight, true);
  // The full-size diagram, output wires included, fills the well under the 26-pixel header.
  const juce::Rectangle<float> well(0.0f, 26.0f, static_cast<float>(w),
                                    static_cast<float>(std::max(h - 26, 0)));
  g.setColour(RackColour(RackRole::Well));
  g.fillRoundedRectangle(well, 6.0f);
  Flow(g, well, patch, false);
}

}  // namespace vantorel::desktop::fm_rack
