/*
 * Implements the shared graph control, which edits its own whole copy of the patch through value
 * fields bound to control ids and through handles drawn by derived controls, then hands the edited
 * copy to its owner. Field edits go from onValueChange to FieldEdited, which writes into the copy
 * with WriteValue and calls Submit. Submit lets the derived Refresh re-derive its view, re-reads
 * every field under the busy guard, repaints, and reports the copy once through onChange. SetPatch
 * and ObservePatch replace the copy under the same guard, so the field moves they cause are never
 * taken as edits. The bound text functions read the copy through a pointer, which is why the
 * fields must be destroyed while the copy still exists.
 */
#include "desktop/foundation/graph_control.h"

#include <algorithm>
#include <cmath>

#include "desktop/foundation/child_bounds.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/relative_macros.h"
#include "dsp/tempo_sync.h"

namespace vantorel::desktop::musical {
namespace {

// The height kept above each field for its caption: fields sit this far below their row's top, and
// Frame prints the caption in a 12-pixel band just above the field.
constexpr int kFieldCaptionHeight = 13;
constexpr int kAxisCaptionWidth = 38;
// How far the base line's ticks reach below it; Frame pushes the axis captions down by the same
// amount.
constexpr int kTickReachBelow = 2;
constexpr float kAxisCaptionFontHeight = 9.0f;
constexpr float kAxisCaptionAlpha = 0.8f;
// Field captions may be squeezed horizontally to this factor and shrunk down to the smallest
// height before they are cut.
constexpr float kFieldCaptionSqueeze = 0.8f;
constexpr float kSmallestFieldCaption = 8.5f;
const juce::Colour kAccent(ui::kAccentArgb);

juce::Colour Role(ui::PaletteRole role) {
  return PaletteColour(role);
}

// Times under a second read better in milliseconds; two decimals only where they matter.
juce::String SecondsText(double seconds) {
  if (std::abs(seconds) < 1.0) {
    const double ms = seconds * 1000.0;
    return CompactNumber(ms, std::abs(ms) < 10.0 ? 2 : 1) + "ms";
  }
  return CompactNumber(seconds, 2) + "s";
}

}  // namespace

// Never takes keyboard focus, and marks itself as a layout container with the graph's minimum
// size.
GraphControl::GraphControl(const juce::String& titleText) : title(titleText) {
  setName(title);
  setWantsKeyboardFocus(false);
  setMouseClickGrabsKeyboardFocus(false);
  getProperties().set(kLayoutControlContainerProperty, true);
  getProperties().set(kLayoutMinWidthProperty, kGraphMinWidth);
  getProperties().set(kLayoutMinHeightProperty, kGraphMinHeight);
}

GraphControl::~GraphControl() {
  // Fields hold text functions that read the copy: the last added goes first, all before it.
  while (!values.empty()) values.pop_back();
}

// Refresh runs before the fields are re-read so the derived view is ready first, and both run
// under the busy guard; the repaint comes after, and onChange is never called.
void GraphControl::SetPatch(const dsp::Patch& next) {
  {
    const juce::ScopedValueSetter<bool> guard(busy, true);
    patch = next;
    Refresh();
    SetFieldsFromPatch();
  }
  repaint();
}

// Neither re-reads the fields nor repaints, so the fields keep showing their values until
// RefreshValues or SetPatch.
void GraphControl::ObservePatch(const dsp::Patch& next) {
  const juce::ScopedValueSetter<bool> guard(busy, true);
  patch = next;
  Refresh();
}

void GraphControl::RefreshValues() {
  const juce::ScopedValueSetter<bool> guard(busy, true);
  SetFieldsFromPatch();
}

// Refresh runs outside the guard. onChange comes last, so the owner receives the copy in the same
// state the fields now show.
void GraphControl::Submit() {
  Refresh();
  {
    const juce::ScopedValueSetter<bool> guard(busy, true);
    SetFieldsFromPatch();
  }
  repaint();
  if (onChange) onChange(patch);
}

// updateText rebuilds the shown text, so a change in what the text functions return, such as tempo
// sync turning on in the copy, appears even when the number itself did not move.
void GraphControl::SetFieldsFromPatch() {
  for (const auto& field : values) {
    field->setValue(dsp::ReadControl(patch, field->controlId), juce::dontSendNotification);
    field->updateText();
  }
}

// The reference is taken before the pointer is moved into values. Binding happens after push_back,
// and the returned reference stays valid for as long as the field stays in values.
ValueField& GraphControl::AddValue(dsp::ControlId id, const juce::String& fieldCaption,
                                   std::unique_ptr<ValueField> field) {
  ValueField& added = *field;
  addAndMakeVisible(added);
  values.push_back(std::move(field));
  BindValue(added, id, fieldCaption);
  return added;
}

// Lays the control out again at once so the new field gets its bounds.
ValueField& GraphControl::AddRackParameter(dsp::ControlId id, const juce::String& fieldCaption) {
  ValueField& field = AddValue(id, fieldCaption, std::make_unique<ValueField>());
  field.SetRackKnob(rackPresentation);
  resized();
  return field;
}

// Binds a field to one control of the copy: name, id, text functions, range, reset value, tooltip,
// value, callbacks and accent, all under the busy guard.
void GraphControl::BindValue(ValueField& field, dsp::ControlId id,
                             const juce::String& fieldCaption) {
  const juce::ScopedValueSetter<bool> guard(busy, true);
  field.controlId = id;
  field.caption = fieldCaption;
  field.setName(ControlName(patch, id));
  field.setComponentID(kValueFieldIdPrefix + juce::String(static_cast<int>(id)));

  const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(id);
  // A control with no descriptor gets a disabled field with no range, text functions or callbacks,
  // so it can never reach FieldEdited.
  if (descriptor == nullptr) {
    field.setEnabled(false);
    return;
  }

  ConfigureTempoText(field, patch, id);
  // The tempo-aware text functions that ConfigureTempoText just set are kept as the fallback.
  // synced reads the copy through a pointer each time it runs, so switching sync in the copy
  // changes the text without binding the field again.
  const auto previousText = field.textFromValueFunction;
  const auto previousValue = field.valueFromTextFunction;
  const dsp::Patch* shown = &patch;
  const auto synced = [shown, id] { return shown->tempo.control[id] != 0; };
  // A seconds control that is not synced shows SecondsText. Typed text ending in ms is read as
  // milliseconds, so "250ms" gives 250 × 0.001 = 0.25 s; any other text goes to the previous
  // parser.
  if (dsp::GetTimingUnit(id) == dsp::kTimingSeconds) {
    field.textFromValueFunction = [synced, previousText](double value) {
      return synced() ? previousText(value) : SecondsText(value);
    };
    field.valueFromTextFunction = [previousValue](const juce::String& text) {
      const juce::String trimmed = text.trim();
      if (trimmed.endsWithIgnoreCase("ms")) return LeadingNumber(trimmed) * 0.001;
      return previousValue(text);
    };
  } else {
    // Synced and macro controls keep the previous functions; every other control shows and parses
    // through the control's readout.
    const bool macro = dsp::IsMacroControl(id);
    field.textFromValueFunction = [synced, macro, previousText, id](double value) {
      return synced() || macro ? previousText(value) : visual_v2::Readout(id, value);
    };
    field.valueFromTextFunction = [synced, macro, previousValue, id](const juce::String& text) {
      if (synced() || macro) return previousValue(text);
      const juce::String lower = text.trim().toLowerCase();
      // A bare number typed into a gain field means decibels, not a linear factor.
      const bool bareGain = visual_v2::IsGain(id) && !lower.contains("db") &&
                            !lower.contains("inf") && lower != "mute" && lower != "off";
      // For example, "-6" is parsed as "-6 dB", while "-inf", "mute" or "off" are passed through
      // unchanged.
      return visual_v2::ParseReadout(id, bareGain ? text + " dB" : text);
    };
  }

  // The range is set only when the maximum exceeds the minimum. Its mapping goes through the
  // catalogue's normalized conversion, so the field's position follows the control's own curve
  // rather than a straight line.
  if (descriptor->maximum > descriptor->minimum) {
    field.setNormalisableRange(juce::NormalisableRange<double>(
        descriptor->minimum, descriptor->maximum,
        [id](double, double, double position) {
          return static_cast<double>(dsp::ControlFromNormalized(id, static_cast<float>(position)));
        },
        [id](double, double, double value) {
          return static_cast<double>(dsp::ControlToNormalized(id, static_cast<float>(value)));
        }));
  }
  // A double-click returns the field to the descriptor's default value.
  field.setDoubleClickReturnValue(true, descriptor->default_value);

  const juce::String tooltip = ControlName(patch, id) + kFieldTooltipSuffix;
  field.setTooltip(tooltip);
  field.getProperties().set(layout_property::kBaseTooltip, tooltip);

  field.setValue(dsp::ReadControl(patch, id), juce::dontSendNotification);
  field.updateText();

  // Both callbacks capture this and the field by reference; this holds because the control owns
  // the field through values.
  field.onValueChange = [this, &field] { FieldEdited(field); };
  field.onContextMenu = [this, &field] {
    if (onControlMenu) onControlMenu(field.controlId, &field);
  };

  // A new field takes the current accent just as lookAndFeelChanged gives it to every existing
  // field.
  field.getProperties().set(visual::kSourceAccentProperty, sourceAccent);
  field.getProperties().set(visual::kSharedAccentProperty, sharedAccent);
  visual::Tint(field, CurveColour());
  OwnGeometry(field);
}

void GraphControl::FieldEdited(ValueField& field) {
  // The control moving its own fields is not an edit.
  if (busy) return;
  // One write followed by one Submit, so each field edit reports the copy exactly once.
  WriteValue(field.controlId, static_cast<float>(field.getValue()));
  Submit();
}

// Returns the first field bound to the id, or nullptr when there is none.
ValueField* GraphControl::ControlView(dsp::ControlId id) const {
  for (const auto& field : values)
    if (field->controlId == id) return field.get();
  return nullptr;
}

// Both flags can be set at once: sharedAccent when the colour equals the accent, and sourceAccent
// as the index of the first category colour equal to it, or -1. CurveColour prefers the shared
// accent.
void GraphControl::SetAccent(juce::Colour colour) {
  sharedAccent = colour == kAccent;
  sourceAccent = -1;
  for (unsigned i = 0; i < ui::kCategoryColourCount; ++i) {
    if (visual::Colour(i) == colour) {
      sourceAccent = static_cast<int>(i);
      break;
    }
  }
  lookAndFeelChanged();
}

void GraphControl::lookAndFeelChanged() {
  for (const auto& field : values) {
    field->getProperties().set(visual::kSourceAccentProperty, sourceAccent);
    field->getProperties().set(visual::kSharedAccentProperty, sharedAccent);
    visual::Tint(*field, CurveColour());
  }
  repaint();
}

void GraphControl::SetTitle(const juce::String& text) {
  title = text;
  setName(text);
  resized();
  repaint();
}

void GraphControl::SetRackPresentation(bool on) {
  rackPresentation = on;
  for (const auto& field : values) field->SetRackKnob(on);
  resized();
  repaint();
}

juce::Colour GraphControl::CurveColour() const {
  if (sharedAccent) return kAccent;
  if (sourceAccent >= 0) return visual::Colour(static_cast<unsigned>(sourceAccent));
  return Role(ui::PaletteRole::Ink);
}

// max(…, 1) keeps an empty graph area from dividing by zero. A point at the area's horizontal
// centre gives x 0.5, and points outside the area are held to its edges.
juce::Point<float> GraphControl::Relative(juce::Point<float> point) const {
  const float x = (point.x - graphArea.getX()) / std::max(graphArea.getWidth(), 1.0f);
  const float y = (point.y - graphArea.getY()) / std::max(graphArea.getHeight(), 1.0f);
  return {std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f)};
}

// Writing kNoControl is ignored. Writing a source's first filter control, or the id right after
// it, also switches that source's filter on.
void GraphControl::WriteValue(dsp::ControlId id, float value) {
  if (id == dsp::kNoControl) return;
  // Shaping a switched-off source filter means the musician wants to hear it.
  for (std::size_t source = 0; source < performance::kFilterStarts.size(); ++source) {
    const dsp::ControlId cutoff = performance::kFilterStarts[source];
    if (cutoff != dsp::kNoControl && (id == cutoff || id == cutoff + 1))
      patch.mix.engine[source].filter_enabled = true;
  }
  dsp::WriteControl(patch, id, value);
}

void GraphControl::BuildLayout(int header, bool allowTwoRows) {
  const int W = getWidth();
  const int H = getHeight();
  // 22 pixels for a rack title that has a header, 16 when there is a header or a title, else none;
  // always capped at H − 4.
  int titleHeight = rackPresentation && header > 0      ? 22
                    : header != 0 || title.isNotEmpty() ? 16
                                                        : 0;
  titleHeight = std::min(titleHeight, std::max(H - 4, 0));
  const int inner = std::max(W - 16, 0);
  titleArea = {8, 2, inner, titleHeight};
  headerWidth = header;

  const int n = static_cast<int>(values.size());
  if (n == 0) return;

  const int y0 = 2 + titleHeight;
  const int available = std::max(H - 4, 0) - titleHeight;
  int rows = 1;
  int columns = n;
  int rowHeight = 37;
  // Two rows need a rack, more than three fields, a height over 173, and either seven fields or
  // under 53 pixels per field. For example, five fields at W 250 have 234 < 265 and so use two
  // rows of three columns; at H 240 the row height is clamp(30, 43, 58) = 43.
  if (allowTwoRows && n > 3 && rackPresentation) {
    rows = (n == 7 || W - 16 < 53 * n) && H > 173 ? 2 : 1;
    columns = (n + rows - 1) / rows;
    rowHeight = std::clamp(H / 4 / rows, 43, 58);
  } else if (rackPresentation) {
    rowHeight = std::clamp(H / 4, 43, 58);
  }

  // The graph block is whatever the field rows leave, or 0 when they take everything; the axis
  // caption row, up to 11 pixels, is its bottom.
  const int graphBlock = available - std::min(available, rows * rowHeight);
  const int axis = std::min(graphBlock, 11);
  captionArea = {8, y0 + graphBlock - axis, inner, axis};
  const int rest = graphBlock - axis;
  const int headerCaption = std::min(rest, 11);
  // In a rack with a header, the header captions share the title's row and the graph takes the
  // whole rest; otherwise a header caption row of up to 11 pixels sits above the graph.
  if (header > 0 && rackPresentation) {
    headerCaptionArea = {11, 2, std::max(inner - header, 6) - 6, titleHeight};
    graphArea = juce::Rectangle<int>(11, y0, std::max(inner - 6, 0), rest).toFloat();
  } else {
    headerCaptionArea = {11, y0, std::max(W - 16, 6) - 6, headerCaption};
    graphArea =
        juce::Rectangle<int>(11, y0 + headerCaption, std::max(inner - 6, 0), rest - headerCaption)
            .toFloat();
  }

  // The fields share the inner width less 4-pixel gaps. Integer edges make the widths sum exactly:
  // with 100 pixels over three columns the widths are 33, 33 and 34.
  const int fieldInner = std::max(W - 16 - 4 * columns + 4, 0);
  for (int i = 0; i < n; ++i) {
    const int r = i / columns;
    const int k = i % columns;
    const int x = 8 + 4 * k + (k * fieldInner) / columns;
    const int width = ((k + 1) * fieldInner) / columns - (k * fieldInner) / columns;
    const int y = y0 + graphBlock + kFieldCaptionHeight + r * rowHeight;
    values[static_cast<std::size_t>(i)]->setBounds(x, y, width, rowHeight - kFieldCaptionHeight);
  }
  // Below its minimum size the fields' rows reach past the bottom edge.
  KeepChildrenInside(*this);
}

juce::Rectangle<int> GraphControl::HeaderCaptionsDrawn() const {
  // In a rack the header captions share the title's row: they start after the title's text so
  // the two never print over each other.
  if (!rackPresentation || headerWidth <= 0 || title.isEmpty()) return headerCaptionArea;
  // The title is measured in the font Frame prints it in, plus 8 pixels. The new left edge is held
  // inside the area, so the width never goes negative.
  const int titleRight = titleArea.getX() +
                         static_cast<int>(std::ceil(Font(11.5f, true).getStringWidthFloat(title))) +
                         8;
  return headerCaptionArea.withLeft(
      std::min(std::max(headerCaptionArea.getX(), titleRight), headerCaptionArea.getRight()));
}

// Paints the shared frame: title, axis captions, base line with ticks, header captions and each
// field's caption. Derived paint code calls it, and draws the curve and handles itself.
void GraphControl::Frame(juce::Graphics& g, const juce::String& headerLeft,
                         const juce::String& headerRight, const juce::String& axisLeft,
                         const juce::String& axisCentre, const juce::String& axisRight) const {
  const juce::Colour muted = Role(ui::PaletteRole::MutedInk);

  g.setColour(Role(ui::PaletteRole::Ink));
  g.setFont(Font(11.5f, true));
  // The title leaves headerWidth pixels free on its right for the header.
  g.drawFittedText(title, titleArea.withWidth(std::max(titleArea.getWidth() - headerWidth, 0)),
                   juce::Justification::centredLeft, 1, 0.85f);

  // The axis captions annotate the base line, not the fields under them: a step smaller and
  // dimmer than the field captions, and set below the ticks' reach so no tick strikes a letter.
  g.setColour(muted.withMultipliedAlpha(kAxisCaptionAlpha));
  g.setFont(Font(kAxisCaptionFontHeight, false));
  {
    const int x = captionArea.getX();
    const int drop = std::min(kTickReachBelow, captionArea.getHeight());
    const int y = captionArea.getY() + drop;
    const int w = captionArea.getWidth();
    const int h = captionArea.getHeight() - drop;
    // The left and right axis captions take up to 38 pixels each, and the centre caption gets what
    // lies between. At w 200 that is 38, 124 and 38; at w 50 it is 38, 0 and 12.
    const int left = std::min(w, kAxisCaptionWidth);
    const int right = std::min(w - left, kAxisCaptionWidth);
    g.drawText(axisLeft, x, y, left, h, juce::Justification::centredLeft, true);
    g.drawText(axisRight, x + w - right, y, right, h, juce::Justification::centredRight, true);
    g.drawFittedText(axisCentre, x + left, y, std::max(w - left - right, 0), h,
                     juce::Justification::centred, 1);
  }

  g.setColour(Role(ui::PaletteRole::Line).withAlpha(0.7f));
  const float bottom = graphArea.getBottom();
  g.drawHorizontalLine(static_cast<int>(bottom), graphArea.getX(), graphArea.getRight());
  // Ticks sit at the left, centre and right of the base line, from 3 pixels above it to
  // kTickReachBelow below it.
  for (const float x : {graphArea.getX(), graphArea.getCentreX(), graphArea.getRight()})
    g.drawVerticalLine(static_cast<int>(x), bottom - 3.0f,
                       bottom + static_cast<float>(kTickReachBelow));

  g.setColour(muted);
  g.setFont(Font(10.0f, false));
  const juce::Rectangle<int> captions = HeaderCaptionsDrawn();
  // The left header caption takes the first half and the right caption takes the rest.
  const int half = std::max(captions.getWidth() / 2, 0);
  g.drawFittedText(headerLeft, captions.withWidth(half), juce::Justification::centredLeft, 1);
  g.drawFittedText(headerRight, captions.withTrimmedLeft(half), juce::Justification::centredRight,
                   1);

  for (const auto& field : values) {
    // A narrow row steps the caption down ("RELEASE OFF" in a 50-pixel column) before cutting it.
    g.setFont(FontToFit(Font(10.5f, false), field->caption, static_cast<float>(field->getWidth()),
                        kFieldCaptionSqueeze, kSmallestFieldCaption));
    g.drawFittedText(field->caption, field->getX(), field->getY() - kFieldCaptionHeight,
                     field->getWidth(), 12, juce::Justification::centred, 1, kFieldCaptionSqueeze);
  }
}

// An active handle is always drawn in the accent colour. In a rack it is a faint 14-pixel halo
// around an 8-pixel ring; otherwise it is a folded grip, 16 pixels when active and 13 when not,
// dimmed to 40% while disabled.
void GraphControl::Handle(juce::Graphics& g, juce::Point<float> point, bool active) const {
  const juce::Colour colour = active ? kAccent : CurveColour();
  if (rackPresentation) {
    g.setColour(colour.withAlpha(0.16f));
    g.fillEllipse(juce::Rectangle<float>(14.0f, 14.0f).withCentre(point));
    const juce::Rectangle<float> inner = juce::Rectangle<float>(8.0f, 8.0f).withCentre(point);
    g.setColour(Role(ui::PaletteRole::Window));
    g.fillEllipse(inner);
    g.setColour(colour);
    g.drawEllipse(inner, 1.5f);
    return;
  }
  visual::DrawFoldedGrip(g, point, active ? 16.0f : 13.0f,
                         colour.withMultipliedAlpha(isEnabled() ? 1.0f : 0.4f), active,
                         hasKeyboardFocus(true));
}

void GraphControl::Crosshair(juce::Graphics& g, juce::Point<float> point) const {
  g.setColour(Role(ui::PaletteRole::MutedInk).withAlpha(0.24f));
  g.drawHorizontalLine(static_cast<int>(point.y), graphArea.getX(), graphArea.getRight());
  g.drawVerticalLine(static_cast<int>(point.x), graphArea.getY(), graphArea.getBottom());
}

bool GraphControl::OutsideGraph(juce::Point<float> point, float margin) const {
  return !graphArea.expanded(margin).contains(point);
}

// The owner receives nullptr as the component when no field is bound to the id.
void GraphControl::AskControlMenu(dsp::ControlId id) {
  if (onControlMenu) onControlMenu(id, ControlView(id));
}

void GraphControl::mouseWheelMove(const juce::MouseEvent& event,
                                  const juce::MouseWheelDetails& wheel) {
  // Hands the wheel to the base component, which passes it on to the parent, so turning the wheel
  // over the graph changes no value.
  juce::Component::mouseWheelMove(event, wheel);
}

}  // namespace vantorel::desktop::musical
