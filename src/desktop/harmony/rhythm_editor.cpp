/*
 * Edits the rhythm modules of a patch: a panel that picks one present module slot and shows its
 * rate, length, gate, tempo and a paged grid of step bars, with a MORE toggle that opens a
 * scrolling panel of pattern, note direction, octaves, level, swing, smoothing and output routes.
 * The editor keeps its own copy of the patch. Every edit writes into the selected module, then
 * Submit sanitizes the rhythm, passes the patch to onChange and calls Sync. Sync rebuilds every
 * widget from the patch while the syncing flag makes the widgets' own change callbacks return
 * early. The free layout functions derive all bounds from the size alone, and resized applies
 * them. The step grid child forwards mouse gestures to EditStep and paints through a cached image
 * whose key holds every input it draws.
 */
#include "desktop/harmony/rhythm_editor.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "desktop/foundation/child_bounds.h"
#include "desktop/foundation/context_click.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/harmony/harmony_focus.h"
#include "dsp/control_catalogue.h"
#include "dsp/patch_sanitize.h"
#include "dsp/rhythm_rules.h"
#include "dsp/tempo_sync.h"

namespace vantorel::desktop {

namespace {

juce::Colour RhythmEditorAccent() {
  return juce::Colour(ui::kAccentArgb);
}

// Negative sizes are clamped to 0, so a window narrower than the fixed offsets yields empty boxes
// instead of inverted rectangles.
juce::Rectangle<int> RhythmEditorBox(int x, int y, int w, int h) {
  return {x, y, std::max(w, 0), std::max(h, 0)};
}

// One slider row: its caption, component id, slider range in display units (BPM, steps, percent or
// milliseconds) and text suffix.
struct ValueSpec {
  const char* caption;
  const char* id;
  double minimum;
  double maximum;
  const char* suffix;
};
// The order here must match ValueIndex and the shown[] array built in Sync, because all three are
// indexed by the same position.
constexpr ValueSpec kValues[] = {
    {"TEMPO", "rhythm-tempo", 30, 300, " BPM"}, {"LENGTH", "rhythm-length", 1, 64, " steps"},
    {"LEVEL", "rhythm-level", 0, 100, " %"},    {"GATE", "rhythm-gate", 5, 100, " %"},
    {"SWING", "rhythm-swing", 0, 49, " %"},     {"SMOOTHING", "rhythm-smooth", 1, 100, " ms"}};
// Positions in kValues and in the values array; kTempo writes the patch tempo, and every other
// entry writes the selected module.
enum ValueIndex : std::size_t { kTempo, kLength, kLevel, kGate, kSwing, kSmoothing };

// Combo items get ids 1 to 4 in this order; RateItem and the rate edit map id n to a stored rate
// of 1 << (n - 1).
constexpr const char* kRates[] = {"1/4 NOTES", "1/8 NOTES", "1/16 NOTES", "1/32 NOTES"};
constexpr const char* kPatterns[] = {"PATTERN / FORWARD", "PATTERN / REVERSE", "PATTERN / BOUNCE",
                                     "PATTERN / RANDOM"};
// Ids are the NoteDirection value plus one, so this order has to follow that enum; the last entry
// must be ChordRepeat for the convert checks to line up.
constexpr const char* kNoteDirections[] = {"NOTES / UP",        "NOTES / DOWN",
                                           "NOTES / UP + DOWN", "NOTES / AS PLAYED",
                                           "NOTES / RANDOM",    "CHORD REPEAT"};
constexpr const char* kOctaves[] = {"1 OCT", "2 OCT", "3 OCT", "4 OCT"};

// The grid's geometry: 16 columns, bars above a 34-pixel dot row.
constexpr int kDotRow = 34;
// Bars start 6 px below the grid's top and take h - 40 px, the rest being the dot row; HitStep and
// Draw both use this geometry.
constexpr int kBarTop = 6;

}  // namespace

// Builds a caption such as "ARP 3 / BYPASSED / NOTES / 2 OUT", or "ARP 3 / CONTROL / 0 OUT" for an
// enabled control module with no enabled routes.
juce::String ModuleCaption(const dsp::RhythmModule& module) {
  juce::String caption = "ARP " + juce::String(static_cast<juce::int64>(module.id));
  if (!module.enabled) caption << " / BYPASSED";
  caption << (module.notes ? " / NOTES" : " / CONTROL");
  caption << " / " << EnabledRoutes(module) << " OUT";
  return caption;
}

int EnabledRoutes(const dsp::RhythmModule& module) {
  return static_cast<int>(std::count_if(module.route.begin(), module.route.end(),
                                        [](const dsp::RhythmRoute& r) { return r.enabled; }));
}

// Turns a stored rate into a combo item id through its highest set bit: rate 4 has bit width 3,
// giving item 3 ("1/16 NOTES"). Rate 0 counts as 1 and gives item 1; rate 3 gives item 2; anything
// of 8 and above is capped at item 4.
int RateItem(std::uint8_t rate) {
  return 1 +
         std::clamp(
             static_cast<int>(std::bit_width(static_cast<unsigned>(std::max<int>(rate, 1)))) - 1, 0,
             3);
}

// The value a removed slot is reset to: present is false, and the other fields hold editor
// defaults with every step on at full value and every route disabled.
dsp::RhythmModule RemovedModule() {
  dsp::RhythmModule module;
  module.present = false;
  module.id = 0;
  module.enabled = true;
  module.notes = true;
  module.random_locked = false;
  module.length = 16;
  module.rate = 4;
  module.octaves = 1;
  module.pattern_direction = dsp::PatternDirection::Forward;
  module.note_direction = dsp::NoteDirection::Up;
  module.level = 0.82f;
  module.gate = 0.72f;
  module.swing = 0.0f;
  module.smooth = 0.003f;
  module.smooth_division = 0;
  for (auto& step : module.step) step = {true, 1.0f};
  for (auto& route : module.route)
    route = {false, static_cast<dsp::ControlId>(9), dsp::RhythmRouteMode::Add, 0.5f};
  return module;
}

// Index of the page holding the module's last step; a length of 0 counts as 1, so the result is
// never negative.
int LastPage(const dsp::RhythmModule& module) {
  return (std::max<int>(module.length, 1) - 1) / kStepsPerPage;
}

// Maps a point in the grid to a step. The column is x * 16 / width, clamped to 0..15. The value
// runs from 1 at the bar top down to 0 at the bar bottom. Example: width 320, height 140, point
// (100, 56) gives column 5 and value 1 - 50 / 100 = 0.5. Heights below 41 are treated as 41, which
// keeps the divisor at least 1.
StepHit HitStep(juce::Point<float> position, int width, int height, int page) {
  StepHit hit;
  const int column = std::clamp(
      static_cast<int>(std::floor(position.x * 16.0f / static_cast<float>(std::max(width, 1)))), 0,
      15);
  hit.step = page * kStepsPerPage + column;
  // Anything below the bar area, in the bottom kDotRow pixels, counts as a dot-row press.
  hit.dotRow = position.y > static_cast<float>(height - kDotRow);
  hit.value = std::clamp(1.0f - (position.y - static_cast<float>(kBarTop)) /
                                    static_cast<float>(std::max(height, 41) - 40),
                         0.0f, 1.0f);
  return hit;
}

// Stacks the main view top to bottom: a header row of module box and buttons, a rate box with
// three caption and slider columns, the step grid, a footer with hint and page buttons, and the
// advanced area at the bottom when it is open.
RhythmEditorLayout LayoutRhythmEditor(int width, int height, bool advanced) {
  RhythmEditorLayout l;
  const int left = 12;
  const int iw = std::max(width - 24, 0);
  const int innerBottom = std::max(height - 12, 12);
  const int right = left + iw;
  // Places a button in a cell that ends at cellRight, inset 2 px on each side; cell widths are
  // taken right to left from the header's right edge.
  const auto button = [](int cellRight, int cell) {
    return RhythmEditorBox(cellRight - cell + 2, 14, cell - 4, 32);
  };
  l.more = button(right, 124);
  l.notes = button(right - 124, 76);
  l.on = button(right - 200, 74);
  l.add = button(right - 274, 82);
  // The module box takes whatever header width remains, from the left edge to 4 px before the ADD
  // button.
  l.moduleBox = RhythmEditorBox(left + 2, 14, l.add.getX() - 4 - (left + 2), 32);

  l.rate = RhythmEditorBox(left + 4, 54 + 16, 132, 36);
  // The three main slider columns share the width that is left after the 140 px rate column.
  const int column = std::max((iw - 140) / 3, 0);
  for (std::size_t i = 0; i < 3; ++i) {
    const int x = left + 148 + static_cast<int>(i) * column;
    l.captions[i] = RhythmEditorBox(x, 54, column - 16, 22);
    l.sliders[i] = RhythmEditorBox(x, 54 + 22, column - 16, 46);
  }

  const int restTop = 122;
  const int rest = std::max(innerBottom - restTop, 0);
  int footerBottom = innerBottom;
  if (advanced) {
    // The advanced area gets everything but 128 px of the rest, or 130 px when the rest is under
    // 259. It is never taller than its content. Example: height 500 and inner width 1000 give rest
    // 366 and remaining 238, and the wide content of 236 decides.
    const int remaining = rest < 259 ? 130 : rest - 128;
    const int content = LayoutRhythmMore(iw, iw > 799).height;
    const int h = std::min(remaining, content);
    l.advanced = RhythmEditorBox(left, innerBottom - h, iw, h);
    // The footer sits 8 px above the advanced area, and the grid shrinks to make room.
    footerBottom = l.advanced.getY() - 8;
  }
  const int footerTop = footerBottom - 28;
  l.hint = RhythmEditorBox(left, footerTop, iw - 72, 28);
  l.previous = RhythmEditorBox(right - 72, footerTop, 36, 28);
  l.next = RhythmEditorBox(right - 36, footerTop, 36, 28);
  // The grid fills the space between the slider rows and the footer, with 6 px gaps at both ends.
  l.grid = RhythmEditorBox(left + 2, restTop + 6, iw - 4, footerTop - 6 - (restTop + 6));
  return l;
}

// Lays out the advanced panel in a viewport of width w. wide puts the routes in two columns,
// giving a height of 236, where a single column needs 304. The panel height is fixed per mode, so
// it does not depend on w.
RhythmMoreLayout LayoutRhythmMore(int w, bool wide) {
  RhythmMoreLayout l;
  l.height = wide ? 236 : 304;
  // Pattern and note direction split the width that is left after an 86 px column, which holds the
  // 80 px octaves box at the right.
  const int shared = std::max((w - 86) / 2, 0);
  l.pattern = RhythmEditorBox(3, 3, shared - 6, 28);
  l.noteDirection = RhythmEditorBox(shared + 3, 3, shared - 6, 28);
  l.octaves = RhythmEditorBox(w - 86 + 3, 3, 80, 28);
  const int third = w / 3;
  for (std::size_t i = 0; i < 3; ++i) {
    l.captions[i] = RhythmEditorBox(static_cast<int>(i) * third + 6, 36, third - 12, 22);
    l.sliders[i] = RhythmEditorBox(static_cast<int>(i) * third + 6, 58, third - 12, 42);
  }
  // The smoothing-mode button takes up to 72 px from the right end of the third caption, and that
  // caption is shortened to make room.
  const int freeWidth = std::min(72, l.captions[2].getWidth());
  l.free = RhythmEditorBox(l.captions[2].getRight() - freeWidth, 36, freeWidth, 22);
  l.captions[2].setWidth(l.captions[2].getWidth() - freeWidth);
  l.outputs = RhythmEditorBox(4, 102, w - 8, 24);
  const int columnWidth = wide ? w / 2 : w;
  for (std::size_t row = 0; row < dsp::kRhythmRouteCount; ++row) {
    const int columnX = wide ? static_cast<int>(row % 2) * columnWidth : 0;
    const int y = wide ? 130 + static_cast<int>(row / 2) * 34 : 130 + static_cast<int>(row) * 34;
    const int c = columnWidth - 4;
    // In each route row the depth slider gets up to 108 px (wide) or 140 px, the mode box up to 78
    // px of what is left, and the destination box the remainder.
    const int s = std::max(std::min(c, wide ? 108 : 140), 0);
    const int m = std::max(std::min(c - s, 78), 0);
    l.depth[row] = RhythmEditorBox(columnX + c - s + 2, y + 1, s, 28);
    l.mode[row] = RhythmEditorBox(columnX + c - s - m + 5, y + 1, m - 6, 28);
    l.destination[row] = RhythmEditorBox(columnX + 5, y + 1, c - s - m - 6, 28);
  }
  const int bottom = wide ? 205 : 273;
  l.duplicate = RhythmEditorBox(5, bottom, 94, 24);
  l.remove = RhythmEditorBox(105, bottom, 74, 24);
  // CONVERT stops 4 px before the 90 px actions box at the right edge, and is never wider than 188
  // px.
  l.convert = RhythmEditorBox(185, bottom, std::min(188, w - 2 - 90 - 4 - 185), 24);
  l.actions = RhythmEditorBox(w - 2 - 90, bottom, 90, 24);
  return l;
}

// ---- the step grid ----------------------------------------------------------------------------

RhythmEditor::Steps::Steps(RhythmEditor& o) : owner(o) {
  setComponentID("rhythm-pattern");
  harmony::RefuseFocus(*this);
}

RhythmEditor::Steps::~Steps() = default;

// A context click starts a clearing gesture (gestureValue 1), a plain click a setting gesture (0).
// Every gesture starts as a bar gesture until EditStep finds a dot-row press.
void RhythmEditor::Steps::mouseDown(const juce::MouseEvent& event) {
  gestureValue = IsContextClick(event.mods) ? 1 : 0;
  dotGesture = false;
  owner.EditStep(event.position, true);
}

void RhythmEditor::Steps::mouseDrag(const juce::MouseEvent& event) {
  owner.EditStep(event.position, false);
}

// Ends a dot gesture, so the next press decides again whether it edits bars or dots.
void RhythmEditor::Steps::mouseUp(const juce::MouseEvent&) {
  dotGesture = false;
}

// The region inset by 2 and 12 px is drawn opaque by Draw's window fill, so the cache copies that
// part instead of blending it.
void RhythmEditor::Steps::paint(juce::Graphics& g) {
  cache_.Paint(
      g, getWidth(), getHeight(), Key(), [this](juce::Graphics& layer) { Draw(layer); },
      getLocalBounds().reduced(2, 12));
}

// Holds every input Draw reads except the size and scale, which the cache checks itself. A value
// that Draw starts to use must be folded in here, or the cached image will go stale.
std::uint64_t RhythmEditor::Steps::Key() const {
  using harmony_paint::Fold;
  std::uint64_t key = Fold(harmony_paint::kKeySeed, visual_v2::ThemeStorage());
  const dsp::RhythmModule* module = owner.Module();
  key = Fold(key, module != nullptr);
  if (module == nullptr) return key;
  key = Fold(Fold(Fold(key, owner.page), owner.playhead), module->enabled);
  key = Fold(key, module->length);
  for (int i = 0; i < kStepsPerPage; ++i) {
    const int step = owner.page * kStepsPerPage + i;
    // Stops at the module's step array size so a last page that runs past the array never reads
    // out of bounds.
    if (step >= static_cast<int>(dsp::kRhythmStepCount)) break;
    key = Fold(Fold(key, module->step[static_cast<std::size_t>(step)].enabled),
               module->step[static_cast<std::size_t>(step)].value);
  }
  return key;
}

void RhythmEditor::Steps::Draw(juce::Graphics& g) const {
  const auto bounds = getLocalBounds().reduced(1).toFloat();
  g.setColour(PaletteColour(PaletteRole::Window));
  g.fillRoundedRectangle(bounds, 10.0f);
  const dsp::RhythmModule* module = owner.Module();
  if (module == nullptr) {
    g.setFont(MakeUiFont(16.0f, false));
    g.setColour(PaletteColour(PaletteRole::MutedInk));
    g.drawText(rhythm_editor_text::kEmptyGrid, getLocalBounds(), juce::Justification::centred,
               true);
    return;
  }
  const float w = static_cast<float>(getWidth());
  const float h = static_cast<float>(getHeight());
  const float c = w / 16.0f;
  const juce::Colour plain = PaletteColour(PaletteRole::BarFace);
  for (int i = 0; i < kStepsPerPage; ++i) {
    const int step = owner.page * kStepsPerPage + i;
    // Only steps within the module's length are drawn; the rest of the last page stays empty.
    if (step >= module->length) break;
    const auto& s = module->step[static_cast<std::size_t>(step)];
    // The playhead is highlighted only while the module is enabled, so a bypassed module shows no
    // moving column.
    const bool head = step == owner.playhead && module->enabled;
    const juce::Rectangle<float> barBox(4.0f + static_cast<float>(i) * c, kBarTop, c - 8.0f,
                                        std::max(h - 40.0f, 0.0f));
    g.setColour(PaletteColour(PaletteRole::Surface).withAlpha(0.7f));
    g.fillRoundedRectangle(barBox, 6.0f);
    // A disabled step, or any step of a bypassed module, is drawn at 14% opacity.
    const float alpha = s.enabled && module->enabled ? 1.0f : 0.14f;
    const juce::Colour base = head ? RhythmEditorAccent() : plain;
    // A value of 1 fills the bar area from kBarTop down, and 0 leaves it empty, which mirrors the
    // value HitStep computes.
    const float top = kBarTop + (h - 40.0f) * (1.0f - s.value);
    const juce::Rectangle<float> bar(barBox.getX(), top, barBox.getWidth(),
                                     std::max(barBox.getBottom() - top, 0.0f));
    g.setGradientFill(juce::ColourGradient(base.brighter(0.3f).withAlpha(alpha), bar.getX(),
                                           bar.getY(), base.darker(0.55f).withAlpha(alpha),
                                           bar.getRight(), bar.getBottom(), false));
    g.fillRoundedRectangle(bar, 6.0f);
    if (s.enabled && bar.getHeight() > 5.0f) {
      g.setColour(juce::Colours::white.withAlpha(alpha * 0.55f));
      g.fillRect(bar.getX() + 5.0f, bar.getY() + 2.0f, std::max(bar.getWidth() - 10.0f, 0.0f),
                 1.0f);
    }
    if (head) {
      g.setColour(RhythmEditorAccent().withAlpha(0.8f));
      g.drawRoundedRectangle(barBox.expanded(1.0f), 6.0f, 1.5f);
    }
    g.setColour(s.enabled ? RhythmEditorAccent()
                          : PaletteColour(PaletteRole::MutedInk).withAlpha(0.4f));
    g.fillEllipse(static_cast<float>(i) * c + c / 2.0f - 4.0f, h - 31.0f, 8.0f, 8.0f);
    g.setFont(MakeUiFont(11.0f, false));
    g.setColour(head ? RhythmEditorAccent() : PaletteColour(PaletteRole::MutedInk));
    g.drawText(juce::String(step + 1),
               juce::Rectangle<float>(static_cast<float>(i) * c, h - 20.0f, c, 18.0f),
               juce::Justification::centred, false);
  }
}

// ---- the editor -------------------------------------------------------------------------------

RhythmEditor::RhythmEditor() {
  setComponentID("rhythm-editor");
  stepGrid = std::make_unique<Steps>(*this);
  actions.Identify("arp");
  // A copy is taken first, so the patch stays fixed while SetPatch and Submit run; both end in
  // Sync, which hands the patch back to actions.
  actions.onChange = [this](const dsp::Patch& rolled) {
    const dsp::Patch result = rolled;
    SetPatch(result);
    Submit();
  };
  advancedView.setComponentID("rhythm-advanced-scroll");
  // The viewport shows advancedPanel without owning it; the panel is a member and is detached
  // again in the destructor.
  advancedView.setViewedComponent(&advancedPanel, false);
  advancedView.setScrollBarsShown(true, false);
  advancedView.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::never);
  moreButton.setComponentID("rhythm-advanced");
  moreButton.setTooltip(rhythm_editor_text::kMoreTip);
  freeButton.setTooltip(rhythm_editor_text::kFreeTip);
  notesButton.setTooltip(rhythm_editor_text::kNotesTip);
  rateBox.setComponentID("rhythm-rate");
  noteDirectionBox.setComponentID("rhythm-note-direction");
  convertButton.setComponentID("rhythm-convert");
  moduleBox.setTextWhenNothingSelected(rhythm_editor_text::kNoModule);
  for (int i = 0; i < 4; ++i) rateBox.addItem(kRates[i], i + 1);
  for (int i = 0; i < 4; ++i) patternBox.addItem(kPatterns[i], i + 1);
  for (int i = 0; i < 6; ++i) noteDirectionBox.addItem(kNoteDirections[i], i + 1);
  for (int i = 0; i < 4; ++i) octavesBox.addItem(kOctaves[i], i + 1);
  outputsLabel.setText(rhythm_editor_text::kOutputs, juce::dontSendNotification);
  outputsLabel.setFont(MakeUiFont(11.0f, false));
  hintLabel.setFont(MakeUiFont(11.0f, false));

  for (std::size_t i = 0; i < values.size(); ++i) {
    auto& value = values[i];
    value.label.setText(kValues[i].caption, juce::dontSendNotification);
    value.label.setFont(MakeUiFont(11.0f, false));
    value.slider.setSliderStyle(juce::Slider::LinearHorizontal);
    value.slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 68, 20);
    // Sliders move in whole display units; EditValue scales percentages by 0.01 and milliseconds
    // by 0.001 before storing them.
    value.slider.setRange(kValues[i].minimum, kValues[i].maximum, 1.0);
    value.slider.setTextValueSuffix(kValues[i].suffix);
    ReadTypedNumbers(value.slider);
    value.slider.setLookAndFeel(&SharedLookAndFeel());
    value.slider.setScrollWheelEnabled(false);
    value.slider.setComponentID(kValues[i].id);
    value.slider.onValueChange = [this, i] { EditValue(i); };
    harmony::RefuseFocus(value.slider);
    harmony::RefuseFocus(value.label);
    LinkLayoutControl(value.slider, {&value.label});
  }

  for (std::size_t row = 0; row < routes.size(); ++row) {
    auto& route = routes[row];
    route.destinationBox.setComponentID("rhythm-route-destination-" +
                                        juce::String(static_cast<int>(row)));
    // Item 1 means no output, and each learnable control gets its id plus 2; EditRoute and Sync
    // use the same mapping. Controls without a descriptor, or not learnable, are left out, so the
    // ids have gaps.
    route.destinationBox.addItem(rhythm_editor_text::kNoOutput, 1);
    for (int id = 0; id < dsp::kControlCount; ++id) {
      const auto* descriptor = dsp::DescriptorFor(static_cast<dsp::ControlId>(id));
      if (descriptor == nullptr || !descriptor->learnable) continue;
      route.destinationBox.addItem(
          juce::String::fromUTF8(std::string(descriptor->group).c_str()) + " / " +
              juce::String::fromUTF8(std::string(descriptor->name).c_str()),
          id + 2);
    }
    route.modeBox.addItem("ADD", 1);
    route.modeBox.addItem("MULTIPLY", 2);
    route.depthSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    route.depthSlider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 45, 22);
    route.depthSlider.setRange(-1.0, 1.0, 0.01);
    ReadTypedNumbers(route.depthSlider);
    route.depthSlider.setLookAndFeel(&SharedLookAndFeel());
    route.depthSlider.setScrollWheelEnabled(false);
    route.depthSlider.setTooltip(rhythm_editor_text::kDepthTip);
    route.destinationBox.onChange = [this, row] { EditRoute(row, 0); };
    route.modeBox.onChange = [this, row] { EditRoute(row, 1); };
    route.depthSlider.onValueChange = [this, row] { EditRoute(row, 2); };
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &route.destinationBox, &route.modeBox, &route.depthSlider}) {
      harmony::RefuseFocus(*c);
      advancedPanel.addAndMakeVisible(*c);
    }
  }

  // These controls sit in the always-visible header and slider rows; the second group lives on the
  // scrolling advanced panel.
  for (juce::Component* c : std::initializer_list<juce::Component*>{
           &moduleBox, &addButton, &onButton, &notesButton, &moreButton, &rateBox,
           &values[kLength].label, &values[kLength].slider, &values[kGate].label,
           &values[kGate].slider, &values[kTempo].label, &values[kTempo].slider, stepGrid.get(),
           &hintLabel, &previousButton, &nextButton, &advancedView}) {
    addAndMakeVisible(*c);
    harmony::RefuseFocus(*c);
  }
  for (juce::Component* c : std::initializer_list<juce::Component*>{
           &patternBox, &noteDirectionBox, &octavesBox, &values[kLevel].label,
           &values[kLevel].slider, &values[kSwing].label, &values[kSwing].slider,
           &values[kSmoothing].label, &values[kSmoothing].slider, &freeButton, &outputsLabel,
           &duplicateButton, &removeButton, &convertButton, &actions}) {
    advancedPanel.addAndMakeVisible(*c);
    harmony::RefuseFocus(*c);
  }

  addButton.onClick = [this] { Add(false); };
  duplicateButton.onClick = [this] { Add(true); };
  removeButton.onClick = [this] { Remove(); };
  onButton.onClick = [this] {
    if (auto* module = Module()) {
      module->enabled = !module->enabled;
      Submit();
    }
  };
  notesButton.onClick = [this] {
    if (auto* module = Module()) {
      module->notes = !module->notes;
      Submit();
    }
  };
  // Wires a combo box so that a user choice applies to the selected module and is submitted.
  // Changes made by Sync, changes with no module selected, and an empty selection (id 0) are
  // ignored. The box is captured by reference, and it outlives the callback as a member.
  const auto boxEdit = [this](juce::ComboBox& box, auto apply) {
    box.onChange = [this, &box, apply] {
      auto* module = Module();
      if (syncing || module == nullptr || box.getSelectedId() < 1) return;
      apply(*module, box.getSelectedId());
      Submit();
    };
  };
  boxEdit(rateBox,
          [](dsp::RhythmModule& m, int id) { m.rate = static_cast<std::uint8_t>(1 << (id - 1)); });
  boxEdit(patternBox, [](dsp::RhythmModule& m, int id) {
    m.pattern_direction = static_cast<dsp::PatternDirection>(id - 1);
  });
  boxEdit(noteDirectionBox, [](dsp::RhythmModule& m, int id) {
    m.note_direction = static_cast<dsp::NoteDirection>(id - 1);
  });
  boxEdit(octavesBox,
          [](dsp::RhythmModule& m, int id) { m.octaves = static_cast<std::uint8_t>(id); });
  freeButton.onClick = [this] { ShowSmoothingMenu(); };
  convertButton.onClick = [this] {
    const auto* module = Module();
    // Converting applies only to a note module that is not in chord-repeat mode, the same
    // condition Sync uses to enable the button; the slot index goes to the owner's callback.
    if (module != nullptr && module->notes &&
        module->note_direction != dsp::NoteDirection::ChordRepeat && onConvert)
      onConvert(static_cast<std::size_t>(selected));
  };
  moreButton.onClick = [this] {
    advanced = !advanced;
    moreButton.setToggleState(advanced, juce::dontSendNotification);
    // Sync runs first so the button reads LESS or MORE, and then resized shows or hides the
    // advanced viewport and lays it out.
    Sync();
    resized();
  };
  moduleBox.onChange = [this] {
    if (syncing) return;
    // Item ids are slot index plus one, so this recovers the slot index. The page and playhead are
    // reset because they belonged to the previous module.
    selected = moduleBox.getSelectedId() - 1;
    page = 0;
    playhead = -1;
    Sync();
  };
  previousButton.onClick = [this] { Page(-1); };
  nextButton.onClick = [this] { Page(1); };

  lookAndFeelChanged();
  Sync();
}

RhythmEditor::~RhythmEditor() {
  // The sliders point at the shared look-and-feel; clearing those pointers here means no component
  // still refers to it while being destroyed.
  for (auto& value : values) value.slider.setLookAndFeel(nullptr);
  for (auto& route : routes) route.depthSlider.setLookAndFeel(nullptr);
  advancedView.setViewedComponent(nullptr, false);
}

void RhythmEditor::lookAndFeelChanged() {
  visual::Tint(*this, RhythmEditorAccent());
  const juce::Colour muted = PaletteColour(PaletteRole::MutedInk);
  for (auto& value : values) value.label.setColour(juce::Label::textColourId, muted);
  hintLabel.setColour(juce::Label::textColourId, muted);
  outputsLabel.setColour(juce::Label::textColourId, muted);
  repaint();
}

void RhythmEditor::paint(juce::Graphics& g) {
  const auto bounds = getLocalBounds().reduced(1).toFloat();
  // The housing depends only on the theme and the size, so the theme alone forms the key.
  housing_.Paint(
      g, getWidth(), getHeight(),
      harmony_paint::Fold(harmony_paint::kKeySeed, visual_v2::ThemeStorage()),
      [&](juce::Graphics& layer) { visual::Panel(layer, bounds, visual::Colour(0)); },
      getLocalBounds().reduced(3, 15));
}

void RhythmEditor::resized() {
  const auto l = LayoutRhythmEditor(getWidth(), getHeight(), advanced);
  moduleBox.setBounds(l.moduleBox);
  addButton.setBounds(l.add);
  onButton.setBounds(l.on);
  notesButton.setBounds(l.notes);
  moreButton.setBounds(l.more);
  rateBox.setBounds(l.rate);
  // The main row shows length, gate and tempo, in that order, left to right.
  const std::size_t mainValues[] = {kLength, kGate, kTempo};
  for (std::size_t i = 0; i < 3; ++i) {
    values[mainValues[i]].label.setBounds(l.captions[i]);
    values[mainValues[i]].slider.setBounds(l.sliders[i]);
  }
  stepGrid->setBounds(l.grid);
  hintLabel.setBounds(l.hint);
  previousButton.setBounds(l.previous);
  nextButton.setBounds(l.next);
  advancedView.setVisible(advanced);
  advancedView.setBounds(l.advanced);

  // The first layout at the full inner width only gives the content height. It tells whether a
  // vertical scroll bar is needed, and the panel is then laid out again in the width the scroll
  // bar leaves.
  const int innerWidth = std::max(getWidth() - 24, 0);
  const bool wide = innerWidth > 799;
  const int contentHeight = LayoutRhythmMore(innerWidth, wide).height;
  const bool bar = advanced && advancedView.getHeight() < contentHeight;
  advancedView.setScrollBarsShown(bar, false);
  const int w =
      std::max(advancedView.getWidth() - (bar ? advancedView.getScrollBarThickness() : 0), 0);
  const auto m = LayoutRhythmMore(w, wide);
  advancedPanel.setSize(w, m.height);
  // With no scroll bar, the view is moved back to the top so that content scrolled earlier is not
  // left hidden.
  if (!bar) advancedView.setViewPosition(0, 0);
  patternBox.setBounds(m.pattern);
  noteDirectionBox.setBounds(m.noteDirection);
  octavesBox.setBounds(m.octaves);
  const std::size_t moreValues[] = {kLevel, kSwing, kSmoothing};
  for (std::size_t i = 0; i < 3; ++i) {
    values[moreValues[i]].label.setBounds(m.captions[i]);
    values[moreValues[i]].slider.setBounds(m.sliders[i]);
  }
  freeButton.setBounds(m.free);
  outputsLabel.setBounds(m.outputs);
  for (std::size_t row = 0; row < routes.size(); ++row) {
    routes[row].destinationBox.setBounds(m.destination[row]);
    routes[row].modeBox.setBounds(m.mode[row]);
    routes[row].depthSlider.setBounds(m.depth[row]);
  }
  duplicateButton.setBounds(m.duplicate);
  removeButton.setBounds(m.remove);
  convertButton.setBounds(m.convert);
  actions.setBounds(m.actions);
  KeepChildrenInside(*this);
}

// Null when nothing is selected, the index is out of range or the slot holds no module; every edit
// checks this first.
dsp::RhythmModule* RhythmEditor::Module() {
  if (selected < 0 || selected >= static_cast<int>(dsp::kRhythmModuleCount)) return nullptr;
  auto& module = patch.rhythm.modules[static_cast<std::size_t>(selected)];
  return module.present ? &module : nullptr;
}

void RhythmEditor::SetPatch(const dsp::Patch& newPatch) {
  patch = newPatch;
  // Keeps the current selection while its slot is still present, else falls back to the first
  // present slot, or to -1 when there is none.
  if (Module() == nullptr) {
    selected = -1;
    for (std::size_t i = 0; i < dsp::kRhythmModuleCount; ++i)
      if (patch.rhythm.modules[i].present) {
        selected = static_cast<int>(i);
        break;
      }
  }
  Sync();
}

void RhythmEditor::Select(int module) {
  // An out-of-range index clears the selection rather than being clamped to a slot.
  selected = module >= 0 && module < static_cast<int>(dsp::kRhythmModuleCount) ? module : -1;
  page = 0;
  playhead = -1;
  Sync();
}

// Only the selected module's playhead matters. An unchanged value skips the repaint, and a changed
// one reaches the grid's cache key and forces a redraw.
void RhythmEditor::SetPlayheads(const std::array<int, dsp::kRhythmModuleCount>& playheads) {
  const int next = selected >= 0 ? playheads[static_cast<std::size_t>(selected)] : -1;
  if (next == playhead) return;
  playhead = next;
  stepGrid->repaint();
}

// Sync runs after the callback, so the widgets show the sanitized values rather than the raw ones
// that were edited.
void RhythmEditor::Submit() {
  dsp::SanitizeRhythm(patch.rhythm);
  if (onChange) onChange(patch);
  Sync();
}

void RhythmEditor::Add(bool copy) {
  const dsp::RhythmModule* source = Module();
  // The source is copied by value before a slot is added, so the duplicate uses the values it had
  // before the add.
  const dsp::RhythmModule original = source != nullptr ? *source : dsp::RhythmModule{};
  const bool copying = copy && source != nullptr;
  const int index = dsp::AddRhythmModule(patch.rhythm, true);
  if (index < 0) return;
  auto& added = patch.rhythm.modules[static_cast<std::size_t>(index)];
  // The copy keeps the new slot's own id and present flag, so the duplicate is a separate module.
  if (copying) {
    const std::uint32_t id = added.id;
    added = original;
    added.id = id;
    added.present = true;
  }
  // The new module becomes the selection, shown from its first page.
  selected = index;
  page = 0;
  Submit();
}

void RhythmEditor::Remove() {
  if (Module() == nullptr) return;
  // The slot is reset to RemovedModule defaults, so a later add into it starts from a known state.
  patch.rhythm.modules[static_cast<std::size_t>(selected)] = RemovedModule();
  selected = -1;
  Submit();
}

void RhythmEditor::Page(int delta) {
  const auto* module = Module();
  // Going back is clamped at page 0 even with no module; going forward needs a module and stops at
  // its last page.
  if (delta < 0)
    page = std::max(page - 1, 0);
  else if (module != nullptr)
    page = std::min(page + 1, LastPage(*module));
  Sync();
}

void RhythmEditor::EditStep(juce::Point<float> position, bool pressed) {
  auto* module = Module();
  if (module == nullptr) return;
  const StepHit hit = HitStep(position, stepGrid->getWidth(), stepGrid->getHeight(), page);
  if (hit.step >= module->length) return;
  auto& step = module->step[static_cast<std::size_t>(hit.step)];
  // A press on the dot row turns the whole drag into a dot gesture. With a plain click,
  // gestureValue becomes 1 on an enabled step and 0 on a disabled one, so the first dot is toggled
  // and every step dragged over is set the same way. A context click keeps gestureValue 1 and
  // clears dots.
  if (pressed && hit.dotRow) {
    stepGrid->dotGesture = true;
    if (stepGrid->gestureValue == 0) stepGrid->gestureValue = step.enabled ? 1 : 0;
  }
  if (stepGrid->dotGesture) {
    step.enabled = stepGrid->gestureValue == 0;
  } else if (stepGrid->gestureValue == 1) {
    step.enabled = false;
  } else {
    step.enabled = true;
    step.value = hit.value;
  }
  // Each press and drag event submits, so the owner gets every change while the gesture runs.
  Submit();
}

void RhythmEditor::ShowSmoothingMenu() {
  const auto* module = Module();
  if (module == nullptr) return;
  // A positive host tempo takes precedence over the patch tempo when the menu's time values are
  // labelled.
  const float bpm = hostTempo > 0.0f ? hostTempo : patch.performance.bpm;
  juce::PopupMenu menu = TempoMenu(module->smooth_division, bpm, kSmoothMenuFirstId, 0.001, 0.1);
  menu.setLookAndFeel(&SharedLookAndFeel());
  // The menu is asynchronous: the safe pointer drops the result if the editor is gone by then, and
  // module0 records which module the menu was opened for.
  juce::Component::SafePointer<RhythmEditor> self(this);
  const int module0 = selected;
  menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&freeButton),
                     [self, module0](int result) {
                       if (self != nullptr) self->ChooseSmoothing(result, module0);
                     });
}

void RhythmEditor::ChooseSmoothing(int result, int module) {
  // Only the 34 ids starting at kSmoothMenuFirstId are accepted; a dismissed menu or any other id
  // changes nothing.
  if (result < kSmoothMenuFirstId || result > kSmoothMenuFirstId + 33) return;
  // A result that arrives after the selection changed, or after its module was removed, is dropped
  // rather than applied to another module.
  if (module != selected || Module() == nullptr) return;
  // A division of 0 is the free mode, which Sync uses to enable the milliseconds slider; any other
  // value disables it.
  Module()->smooth_division = static_cast<std::uint8_t>(result - kSmoothMenuFirstId);
  dsp::SanitizePatch(patch);
  Submit();
}

void RhythmEditor::EditValue(std::size_t index) {
  if (syncing) return;
  const double value = values[index].slider.getValue();
  // Tempo belongs to the patch rather than the module, yet it is edited only while a module is
  // selected.
  if (index == kTempo) {
    if (Module() == nullptr) return;
    patch.performance.bpm = static_cast<float>(value);
    Submit();
    return;
  }
  auto* module = Module();
  if (module == nullptr) return;
  switch (index) {
    case kLength:
      // The length slider runs from 1 to 64, so the rounded value always fits the 8-bit field.
      module->length = static_cast<std::uint8_t>(std::lround(value));
      break;
    case kLevel:
      module->level = static_cast<float>(value * 0.01);
      break;
    case kGate:
      module->gate = static_cast<float>(value * 0.01);
      break;
    case kSwing:
      module->swing = static_cast<float>(value * 0.01);
      break;
    default:
      // The remaining index is smoothing: milliseconds are stored as seconds, so 3 ms becomes
      // 0.003.
      module->smooth = static_cast<float>(value * 0.001);
      break;
  }
  Submit();
}

void RhythmEditor::EditRoute(std::size_t row, int part) {
  auto* module = Module();
  if (syncing || module == nullptr) return;
  auto& route = module->route[row];
  auto& widgets = routes[row];
  if (part == 0) {
    const int id = widgets.destinationBox.getSelectedId();
    // Choosing a control enables the route and resets its mode and depth. A level control
    // multiplies at full depth, and any other control adds at depth 0.5. Item 1 disables the
    // route, and no selection (id 0) changes nothing.
    if (id > 1) {
      route.enabled = true;
      route.destination = static_cast<dsp::ControlId>(id - 2);
      const bool level = dsp::IsLevelControl(route.destination);
      route.mode = level ? dsp::RhythmRouteMode::Multiply : dsp::RhythmRouteMode::Add;
      route.depth = level ? 1.0f : 0.5f;
    } else if (id == 1) {
      route.enabled = false;
    } else {
      return;
    }
  } else if (part == 1) {
    if (widgets.modeBox.getSelectedId() < 1) return;
    route.mode = static_cast<dsp::RhythmRouteMode>(widgets.modeBox.getSelectedId() - 1);
  } else {
    route.depth = static_cast<float>(widgets.depthSlider.getValue());
  }
  Submit();
}

void RhythmEditor::Sync() {
  // The actions widget is updated before syncing is set, so it sees the same patch and selection
  // that the widgets below show.
  actions.SetArp(patch, selected);
  syncing = true;
  moduleBox.clear(juce::dontSendNotification);
  int present = 0;
  for (std::size_t i = 0; i < dsp::kRhythmModuleCount; ++i) {
    const auto& m = patch.rhythm.modules[i];
    if (!m.present) continue;
    ++present;
    moduleBox.addItem(ModuleCaption(m), static_cast<int>(i) + 1);
  }
  // With nothing selected the id is 0, which leaves the box empty and shows kNoModule.
  moduleBox.setSelectedId(selected + 1, juce::dontSendNotification);
  dsp::RhythmModule* module = Module();
  const bool has = module != nullptr;
  const int count = static_cast<int>(dsp::kRhythmModuleCount);
  // Adding stays possible while a slot is free; duplicating also needs a selected module to copy.
  addButton.setEnabled(present < count);
  duplicateButton.setEnabled(present < count && has);
  removeButton.setEnabled(has);

  for (juce::Component* c : std::initializer_list<juce::Component*>{
           &rateBox, &patternBox, &noteDirectionBox, &octavesBox, &onButton, &notesButton,
           stepGrid.get(), &freeButton})
    c->setEnabled(has);
  for (auto& value : values) value.slider.setEnabled(has);
  // While a host drives the tempo the owner has locked the TEMPO slider to it; a refresh keeps
  // that lock.
  const bool hosted = hostTempo > 0.0f;
  if (hosted) values[kTempo].slider.setEnabled(false);
  for (auto& route : routes) {
    route.destinationBox.setEnabled(has);
    route.modeBox.setEnabled(has);
    route.depthSlider.setEnabled(has);
  }
  if (has) {
    noteDirectionBox.setEnabled(module->notes);
    octavesBox.setEnabled(module->notes);
    // The milliseconds slider is active only in the free mode, where smooth_division is 0.
    values[kSmoothing].slider.setEnabled(module->smooth_division == 0);
  }
  freeButton.setButtonText(has ? juce::String(std::string(dsp::TempoLabel(module->smooth_division)))
                               : juce::String(rhythm_editor_text::kFree));
  const bool chordRepeat = has && module->note_direction == dsp::NoteDirection::ChordRepeat;
  convertButton.setEnabled(has && module->notes && !chordRepeat);
  convertButton.setTooltip(chordRepeat ? rhythm_editor_text::kChordRepeatTip
                                       : rhythm_editor_text::kConvertTip);

  if (has) {
    page = std::clamp(page, 0, LastPage(*module));
    onButton.setButtonText(module->enabled ? "ON" : "BYPASS");
    onButton.setToggleState(module->enabled, juce::dontSendNotification);
    notesButton.setToggleState(module->notes, juce::dontSendNotification);
    rateBox.setSelectedId(RateItem(module->rate), juce::dontSendNotification);
    patternBox.setSelectedId(static_cast<int>(module->pattern_direction) + 1,
                             juce::dontSendNotification);
    noteDirectionBox.setSelectedId(static_cast<int>(module->note_direction) + 1,
                                   juce::dontSendNotification);
    octavesBox.setSelectedId(module->octaves, juce::dontSendNotification);
    const double tempo = hosted ? hostTempo : patch.performance.bpm;
    // This array follows the kValues order, so values[i] gets its own quantity, converted back
    // into display units.
    const double shown[] = {tempo,
                            static_cast<double>(module->length),
                            module->level * 100.0,
                            module->gate * 100.0,
                            module->swing * 100.0,
                            module->smooth * 1000.0};
    for (std::size_t i = 0; i < values.size(); ++i)
      values[i].slider.setValue(shown[i], juce::dontSendNotification);
  }
  for (std::size_t row = 0; row < routes.size(); ++row) {
    auto& widgets = routes[row];
    if (has) {
      const auto& route = module->route[row];
      widgets.destinationBox.setSelectedId(
          route.enabled ? static_cast<int>(route.destination) + 2 : 1, juce::dontSendNotification);
      widgets.modeBox.setSelectedId(static_cast<int>(route.mode) + 1, juce::dontSendNotification);
      const bool multiply = route.mode == dsp::RhythmRouteMode::Multiply;
      // A multiply route's depth range is 0 to 1, and an add route's is -1 to 1; the range is set
      // before the value so the stored depth is shown within it.
      widgets.depthSlider.setRange(multiply ? 0.0 : -1.0, 1.0, 0.01);
      widgets.depthSlider.setValue(route.depth, juce::dontSendNotification);
      widgets.modeBox.setEnabled(route.enabled);
      widgets.depthSlider.setEnabled(route.enabled);
    } else {
      widgets.destinationBox.setSelectedId(1, juce::dontSendNotification);
      widgets.modeBox.setSelectedId(1, juce::dontSendNotification);
      widgets.depthSlider.setValue(0.5, juce::dontSendNotification);
    }
  }
  juce::String more = advanced ? "LESS" : "MORE";
  // The MORE button also counts the enabled routes, so active outputs show while the advanced
  // panel is closed.
  if (has && EnabledRoutes(*module) > 0) more << " / " << EnabledRoutes(*module) << " OUT";
  moreButton.setButtonText(more);
  hintLabel.setText(has ? rhythm_editor_text::kHintModule : rhythm_editor_text::kHintEmpty,
                    juce::dontSendNotification);
  previousButton.setEnabled(has && page > 0);
  // Next is enabled only while steps exist beyond the current page; module is dereferenced only
  // after has is true.
  nextButton.setEnabled(has && (page + 1) * kStepsPerPage < module->length);
  syncing = false;
  // The grid is repainted last, after syncing is cleared and the page has been clamped.
  stepGrid->repaint();
}

}  // namespace vantorel::desktop
