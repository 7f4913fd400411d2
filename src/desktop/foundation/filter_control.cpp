/*
 * Edits a filter's cutoff, and its resonance when it has one, through a drawn response guide with
 * a single handle. The handle's x is the normalised cutoff. Its y is the inverted resonance, or
 * the guide's own height when there is no resonance. Dragging writes both values and submits.
 * SourceIndex finds which source a cutoff belongs to by matching it against kFilterStarts. That
 * result chooses where GetFilterType and Bypassed read the model, mode and enable flag, and
 * whether the type box is shown. resized places that box in the header and takes its height from
 * the graph.
 */
#include "desktop/foundation/filter_control.h"

#include <algorithm>

#include "desktop/foundation/child_bounds.h"
#include "desktop/foundation/context_click.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "desktop/foundation/surface_palette.h"
#include "dsp/control_access.h"

namespace vantorel::desktop {
namespace {

constexpr float kFilterControlPressMargin = 6.0f;
// The output filter fully open passes everything: its guide is a flat line.
constexpr float kOpenHeight = 0.35f;
// An output cutoff at or above this value counts as fully open.
constexpr float kFullyOpenHz = 24000.0f;
constexpr dsp::ControlId kBusCutoff = dsp::kControlCutoff;
constexpr dsp::ControlId kOutputCutoff = dsp::kControlBright;
// 97 samples give 96 segments, so x advances by 1/96 per step.
constexpr int kCurvePoints = 97;

float FilterControlNormalized(const dsp::Patch& patch, dsp::ControlId id) {
  return dsp::ControlToNormalized(id, dsp::ReadControl(patch, id));
}

}  // namespace

FilterControl::FilterControl(dsp::ControlId cutoff, dsp::ControlId resonance)
    : GraphControl(kFilterTitle), cutoffControl(cutoff), resonanceControl(resonance) {
  AddValue(cutoff, "CUTOFF / Hz", std::make_unique<musical::ValueField>());
  if (resonance != dsp::kNoControl)
    AddValue(resonance, "RESONANCE", std::make_unique<musical::ValueField>());

  // Item ids start at 1 because a ComboBox id of 0 means nothing is selected. Type n therefore has
  // id n + 1.
  int itemId = 1;
  for (const char* name : kFilterTypeNames) typeBox.addItem(name, itemId++);
  typeBox.setComponentID(kFilterTypeBoxId);
  // The box never takes keyboard focus and ignores the scroll wheel.
  typeBox.setWantsKeyboardFocus(false);
  typeBox.setMouseClickGrabsKeyboardFocus(false);
  typeBox.setScrollWheelEnabled(false);
  typeBox.setTooltip(kFilterTypeTooltip);
  addChildComponent(typeBox);
  typeBox.setVisible(Typed());
  musical::OwnGeometry(typeBox);
  typeBox.onChange = [this] { TypeChosen(); };

  setTooltip(resonance != dsp::kNoControl ? kFilterTooltip : kOutputFilterTooltip);
  // The selection is made without notification, so onChange does not fire during construction.
  typeBox.setSelectedId(static_cast<int>(GetFilterType()) + 1, juce::dontSendNotification);
  const juce::ScopedValueSetter<bool> guard(busy, true);
  SetFieldsFromPatch();
}

FilterControl::~FilterControl() = default;

bool FilterControl::Typed() const {
  // A cutoff id of kNoControl yields source 3 from SourceIndex, so it also counts as typed.
  return cutoffControl == kBusCutoff || SourceIndex() >= 0;
}

int FilterControl::SourceIndex() const {
  // A cutoff of kNoControl is reported as source 3 before the table is searched.
  if (cutoffControl == dsp::kNoControl) return 3;
  for (std::size_t source = 0; source < performance::kFilterStarts.size(); ++source) {
    // Table entries equal to kNoControl are skipped so they never match.
    if (performance::kFilterStarts[source] != dsp::kNoControl &&
        performance::kFilterStarts[source] == cutoffControl)
      return static_cast<int>(source);
  }
  return -1;
}

dsp::FilterType FilterControl::GetFilterType() const {
  // The bus filter reads its model and mode from the patch's filter section. A source filter reads
  // them from that source's engine mix.
  if (cutoffControl == kBusCutoff) return dsp::FilterTypeFor(patch.filter.model, patch.filter.mode);
  const int source = SourceIndex();
  // Cutoffs that belong to no source and are not the bus cutoff are drawn as low-pass.
  if (source < 0) return dsp::FilterType::LowPass;
  const dsp::EngineMix& mix = patch.mix.engine[static_cast<std::size_t>(source)];
  return dsp::FilterTypeFor(mix.filter_model, mix.filter_mode);
}

bool FilterControl::FullyOpen() const {
  // Only the output cutoff can be fully open.
  return cutoffControl == kOutputCutoff && dsp::ReadControl(patch, cutoffControl) >= kFullyOpenHz;
}

bool FilterControl::Bypassed() const {
  const int source = SourceIndex();
  // Only a source's own filter can be bypassed; the bus and output filters never are.
  return source >= 0 && !patch.mix.engine[static_cast<std::size_t>(source)].filter_enabled;
}

float FilterControl::CurveY(float x) const {
  if (FullyOpen()) return kOpenHeight;
  const float resonance =
      resonanceControl != dsp::kNoControl ? FilterControlNormalized(patch, resonanceControl) : 0.0f;
  return performance::FilterCurveY(GetFilterType(), FilterControlNormalized(patch, cutoffControl),
                                   resonance, x);
}

juce::Point<float> FilterControl::HandlePoint() const {
  const float c = FilterControlNormalized(patch, cutoffControl);
  float y = 0.0f;
  if (resonanceControl != dsp::kNoControl)
    y = 1.0f - FilterControlNormalized(patch, resonanceControl);
  else if (FullyOpen())
    y = kOpenHeight;
  else
    y = performance::FilterCurveY(GetFilterType(), c, 0.0f, c);
  return {graphArea.getX() + graphArea.getWidth() * c,
          graphArea.getY() + graphArea.getHeight() * y};
}

void FilterControl::EditAt(juce::Point<float> pixel) {
  const juce::Point<float> n = Relative(pixel);
  WriteValue(cutoffControl, dsp::ControlFromNormalized(cutoffControl, n.x));
  if (resonanceControl != dsp::kNoControl)
    WriteValue(resonanceControl,
               dsp::ControlFromNormalized(resonanceControl, std::clamp(1.0f - n.y, 0.0f, 1.0f)));
  Submit();
}

void FilterControl::TypeChosen() {
  // Changes made while fields load, and changes on untyped controls, are ignored.
  if (busy || !Typed()) return;
  const int id = typeBox.getSelectedId();
  // Maps the box id to a type index clamped to 0..4. For example, id 3 becomes type 2, no
  // selection becomes 0 and any id above 5 becomes 4.
  const int type = id <= 0 ? 0 : id > 5 ? 4 : id - 1;
  const int source = SourceIndex();
  // The bus cutoff has source -1, so it is passed as source 0 with the bus flag set.
  performance::SelectFilter(patch, static_cast<std::size_t>(std::max(source, 0)),
                            static_cast<dsp::FilterType>(type), cutoffControl == kBusCutoff);
  Submit();
}

void FilterControl::mouseDown(const juce::MouseEvent& event) {
  dragging = false;
  if (OutsideGraph(event.position, kFilterControlPressMargin)) return;
  // The context menu is offered before the enabled check and always targets the cutoff control.
  if (IsContextClick(event.mods)) {
    AskControlMenu(cutoffControl);
    return;
  }
  if (!isEnabled()) return;
  dragging = true;
  EditAt(event.position);
}

void FilterControl::mouseDrag(const juce::MouseEvent& event) {
  if (dragging && !IsContextClick(event.mods)) EditAt(event.position);
}

void FilterControl::mouseUp(const juce::MouseEvent&) {
  dragging = false;
  repaint();
}

void FilterControl::paint(juce::Graphics& g) {
  const bool hasResonance = resonanceControl != dsp::kNoControl;
  const bool bypassed = Bypassed();
  Frame(g, hasResonance ? "Resonance" : "Response",
        bypassed      ? "Bypassed"
        : FullyOpen() ? "Open"
                      : "Guide",
        "20", "Cutoff / Hz", "24k");

  juce::Path path;
  for (int i = 0; i < kCurvePoints; ++i) {
    const float x = static_cast<float>(i) / static_cast<float>(kCurvePoints - 1);
    const juce::Point<float> point(graphArea.getX() + graphArea.getWidth() * x,
                                   graphArea.getY() + graphArea.getHeight() * CurveY(x));
    if (i == 0)
      path.startNewSubPath(point);
    else
      path.lineTo(point);
  }
  visual::DrawDataRibbon(g, path, graphArea,
                         CurveColour().withMultipliedAlpha(bypassed ? 0.45f : 1.0f), 7.0f);

  const juce::Point<float> handle = HandlePoint();
  if (dragging) {
    // While dragging, a resonance filter shows a crosshair and a cutoff-only filter shows a
    // vertical cutoff line.
    if (hasResonance) {
      Crosshair(g, handle);
    } else {
      g.setColour(PaletteColour(ui::PaletteRole::MutedInk).withAlpha(0.3f));
      g.drawVerticalLine(static_cast<int>(handle.x), graphArea.getY(), graphArea.getBottom());
    }
  }
  Handle(g, handle, dragging);
}

void FilterControl::resized() {
  if (!Typed()) {
    BuildLayout(0, false);
    // An untyped control gets a zero-width box at the title's right edge, so the hidden box takes
    // no header space.
    typeBox.setBounds(titleArea.getRight(), titleArea.getY(), 0, 21);
    KeepChildrenInside(*this);
    return;
  }
  const int width = getWidth();
  // The box takes two fifths of the width above 192 px, otherwise 76 px, and is capped at 99 px
  // with a 104 px header. For example, width 200 gives an 80 px box and an 85 px header, and width
  // 300 gives the capped sizes.
  int box = width > 192 ? 2 * width / 5 : 76;
  int header = box + 5;
  if (box > 98) {
    box = 99;
    header = 104;
  }
  BuildLayout(header, false);
  typeBox.setBounds(titleArea.getRight() - box, titleArea.getY(), box, 21);
  // Outside rack presentation the header captions have their own row under the title, and the
  // type box, taller than the title row, would cover the right one: the row moves below the box
  // and the graph gives up those pixels.
  if (!rackPresentation) {
    const int overlap = std::max(typeBox.getBottom() - headerCaptionArea.getY(), 0);
    // The trim never exceeds the graph's height, so the graph can shrink to zero but not below.
    const float trim = std::min(static_cast<float>(overlap), graphArea.getHeight());
    headerCaptionArea.translate(0, static_cast<int>(trim));
    graphArea.removeFromTop(trim);
  }
  KeepChildrenInside(*this);
}

void FilterControl::Refresh() {
  // Keeps the box in step with the patch without notification, so TypeChosen is not triggered.
  typeBox.setSelectedId(static_cast<int>(GetFilterType()) + 1, juce::dontSendNotification);
}

}  // namespace vantorel::desktop
