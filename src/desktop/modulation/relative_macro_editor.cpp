/*
 * Builds the relative-macro dialog: one row of name, base value, direction, mode and amount for
 * each mappable target, laid out in a scrolling content component, plus the name field, the
 * details toggle and the apply and cancel buttons. The editor works on its own copy of the macro,
 * macro_. Edited() rebuilds a macro from that copy and the current widget states, and apply passes
 * the result to the callback before closing the surrounding DialogWindow. The sign of each
 * target's depth lives in the direction box and its magnitude in the slider, whose range and unit
 * follow the mode box. Open creates the editor and hands ownership of it to an asynchronous
 * dialog.
 */
#include "desktop/modulation/relative_macro_editor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "dsp/control_access.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop {

namespace {

constexpr const char* kRelativeMacroEditorComponentId = "relative-macro-editor";
constexpr const char* kNamePlaceholder = "Macro name";
constexpr const char* kRelativeMacroEditorDetailsTooltip =
    "Choose scale or offset mapping for each target.";
constexpr const char* kDescription =
    "At neutral, targets keep their starting values. Choose each target's direction and amount "
    "as the macro rises.";
constexpr const char* kRelativeMacroEditorDepthTooltip =
    "Mapping amount; direction is selected separately.";
constexpr const char* kCreateCaption = "CREATE + REPLACE";
constexpr const char* kApplyCaption = "APPLY MAPPINGS";
constexpr const char* kHideDetails = "HIDE DETAILS";
constexpr const char* kShowDetails = "MAPPING DETAILS";
constexpr const char* kNewTitle = "Map selection to relative macro";
constexpr const char* kEditTitle = "Relative macro / mappings";
constexpr const char* kBlankName = "MACRO";
constexpr const char* kBasePrefix = "BASE  ";
// One byte less than the name field, so the zero fill in Edited always leaves at least one
// terminating byte.
constexpr std::size_t kMaxNameBytes = dsp::kMacroNameBytes - 1;
constexpr int kRelativeMacroEditorRowHeight = 70;

// Switches the slider to the scale unit, 0 to 8 octaves in 0.01 steps; the range is set before the
// value so that the value is clamped into the new range, and no change notification fires.
void SetScale(juce::Slider& slider, double magnitude) {
  slider.setRange(0.0, 8.0, 0.01);
  slider.setTextValueSuffix(" oct");
  slider.setValue(magnitude, juce::dontSendNotification);
}

// The offset unit, 0 to 800 percent in whole steps, which is 100 times the stored depth magnitude.
void SetOffset(juce::Slider& slider, double percent) {
  slider.setRange(0.0, 800.0, 1.0);
  slider.setTextValueSuffix(" %");
  slider.setValue(percent, juce::dontSendNotification);
}

}  // namespace

std::string MacroNameBytes(const juce::String& typed) {
  const juce::String trimmed = typed.trim();
  std::string bytes = (trimmed.isEmpty() ? juce::String(kBlankName) : trimmed).toStdString();
  if (bytes.size() <= kMaxNameBytes) return bytes;
  // bytes[cut] is the first byte that would be dropped; if it is a continuation byte (10xxxxxx),
  // its character straddles the cut, so the loop walks back to that character's lead byte and the
  // whole character is dropped.
  std::size_t cut = kMaxNameBytes;
  // Back off continuation bytes so the name never ends inside a character.
  while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0u) == 0x80u) --cut;
  return bytes.substr(0, cut);
}

int RelativeMacroEditorHeight(int rows) {
  // Fewer than two rows get a fixed 310; otherwise the height is 170 plus 70 per row, capped at
  // 640 once the rows reach 469. Example: 3 rows give 380, 6 rows give 590, and 7 rows (490) give
  // 640, so the viewport scrolls.
  if (rows < 2) return 310;
  return kRelativeMacroEditorRowHeight * rows < 469 ? 170 + kRelativeMacroEditorRowHeight * rows
                                                    : 640;
}

RelativeMacroEditor::RelativeMacroEditor(const dsp::Patch& patch, const dsp::RelativeMacro& macro,
                                         bool isNew, Callback onApply)
    : macro_(macro), on_apply_(std::move(onApply)) {
  setComponentID(kRelativeMacroEditorComponentId);
  setSize(650, 640);
  const juce::Colour caption = PaletteColour(PaletteRole::MutedInk);

  name_.setComponentID("relative-macro-name");
  // The stored name is a fixed byte field that need not be terminated, so strnlen bounds the read
  // to the field's size.
  name_.setText(juce::String::fromUTF8(macro_.name,
                                       static_cast<int>(strnlen(macro_.name, sizeof macro_.name))),
                false);
  name_.setTextToShowWhenEmpty(kNamePlaceholder, caption);
  addAndMakeVisible(name_);

  details_button_.setComponentID("relative-macro-details");
  details_button_.setTooltip(kRelativeMacroEditorDetailsTooltip);
  // Toggling details re-runs resized, which shows or hides every row's mode box and resizes its
  // amount slider to match.
  details_button_.onClick = [this] {
    details_ = !details_;
    details_button_.setToggleState(details_, juce::dontSendNotification);
    details_button_.setButtonText(details_ ? kHideDetails : kShowDetails);
    resized();
  };
  addAndMakeVisible(details_button_);

  description_.setText(kDescription, juce::dontSendNotification);
  addAndMakeVisible(description_);

  viewport_.setViewedComponent(&content_, false);
  viewport_.setScrollBarsShown(true, false);
  viewport_.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::never);
  addAndMakeVisible(viewport_);

  // Targets that CanMapRelative rejects get no row, and their entries in macro_ pass through
  // Edited unchanged.
  for (std::size_t i = 0; i < dsp::kMacroTargetCount; ++i) {
    const dsp::RelativeTarget& target = macro_.target[i];
    if (!dsp::CanMapRelative(target.control)) continue;
    auto row = std::make_unique<Row>();
    // slot keeps the target index, so Edited writes back to the right entry even when earlier
    // targets were skipped.
    row->slot = i;
    row->name.setText(ControlName(patch, target.control), juce::dontSendNotification);
    row->name.setFont(typography::Font(12.0f, false));
    // The base label reads the control's current value from the patch given here; the patch itself
    // is not kept.
    row->base.setText(kBasePrefix + ControlValueText(patch, target.control,
                                                     dsp::ReadControl(patch, target.control)),
                      juce::dontSendNotification);
    row->base.setFont(typography::Font(11.0f, false));
    row->base.setColour(juce::Label::textColourId, caption);
    row->direction.setComponentID("macro-direction-" + juce::String(static_cast<int>(i)));
    row->direction.addItem("UP / +", 1);
    row->direction.addItem("DOWN / -", 2);
    // Zero and positive depths show as UP, because the sign is carried only by this box.
    row->direction.setSelectedId(target.depth < 0.0f ? 2 : 1, juce::dontSendNotification);
    row->mode.setComponentID("macro-mode-" + juce::String(static_cast<int>(i)));
    row->mode.addItem("SCALE / OCT", 1);
    row->mode.addItem("OFFSET / %", 2);
    // Any mode other than scale is shown and treated as offset.
    const bool offset = target.mode != dsp::RelativeMode::scale;
    row->mode.setSelectedId(offset ? 2 : 1, juce::dontSendNotification);
    Row* raw = row.get();
    // raw stays valid for the editor's life: rows_ holds unique_ptrs, so growing the vector moves
    // the pointers and not the Rows.
    row->mode.onChange = [this, raw] { ModeChanged(*raw); };
    juce::Slider& depth = row->depth;
    depth.setComponentID("macro-depth-" + juce::String(static_cast<int>(i)));
    depth.setLookAndFeel(&SharedLookAndFeel());
    depth.setScrollWheelEnabled(false);
    depth.setSliderStyle(juce::Slider::LinearHorizontal);
    depth.setTextBoxStyle(juce::Slider::TextBoxRight, false, 60, 24);
    ReadTypedNumbers(depth);
    depth.setTooltip(kRelativeMacroEditorDepthTooltip);
    // Example: a depth of -0.35 in offset mode shows DOWN with 35 %, and a depth of 1.5 in scale
    // mode shows UP with 1.5 oct.
    const double magnitude = std::abs(static_cast<double>(target.depth));
    if (offset)
      SetOffset(depth, 100.0 * magnitude);
    else
      SetScale(depth, magnitude);
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &row->name, &row->base, &row->direction, &row->mode, &row->depth})
      content_.addAndMakeVisible(c);
    rows_.push_back(std::move(row));
  }

  apply_.setButtonText(isNew ? kCreateCaption : kApplyCaption);
  apply_.setComponentID("macro-apply");
  cancel_.setComponentID("macro-cancel");
  // Edited runs before Close, while the widgets still hold the user's values, and the callback
  // receives a copy.
  apply_.onClick = [this] {
    const dsp::RelativeMacro edited = Edited();
    if (on_apply_) on_apply_(edited);
    Close();
  };
  cancel_.onClick = [this] { Close(); };
  addAndMakeVisible(apply_);
  addAndMakeVisible(cancel_);

  setSize(650, RelativeMacroEditorHeight(static_cast<int>(rows_.size())));
}

RelativeMacroEditor::~RelativeMacroEditor() {
  // The sliders were given the shared look-and-feel, so it is detached from them before they are
  // destroyed.
  for (auto& row : rows_) row->depth.setLookAndFeel(nullptr);
  // content_ is a member the viewport does not own, and as a later member it is destroyed before
  // viewport_, so the viewport is cleared of it first.
  viewport_.setViewedComponent(nullptr, false);
}

void RelativeMacroEditor::ModeChanged(Row& row) {
  // Carries the amount across units: 1.5 oct becomes 150 % and 250 % becomes 2.5 oct, using the
  // same factors that Edited applies.
  const double v = row.depth.getValue();
  if (row.mode.getSelectedId() == 1)
    SetScale(row.depth, v / 100.0);
  else
    SetOffset(row.depth, v * 100.0);
}

dsp::RelativeMacro RelativeMacroEditor::Edited() const {
  dsp::RelativeMacro edited = macro_;
  const std::string name = MacroNameBytes(name_.getText());
  // Clearing the whole field first leaves every byte after the name at zero.
  std::memset(edited.name, 0, sizeof edited.name);
  std::memcpy(edited.name, name.data(), name.size());
  for (const auto& row : rows_) {
    dsp::RelativeTarget& target = edited.target[row->slot];
    const bool scale = row->mode.getSelectedId() == 1;
    target.mode = scale ? dsp::RelativeMode::scale : dsp::RelativeMode::offset;
    // Scale values are stored as shown, while offset percentages are divided by 100: 150 % with
    // DOWN selected yields -1.5.
    float depth = static_cast<float>(row->depth.getValue() * (scale ? 1.0 : 0.01));
    if (row->direction.getSelectedId() == 2) depth = -depth;
    target.depth = depth;
  }
  return edited;
}

void RelativeMacroEditor::Close() {
  // Outside a DialogWindow, such as when the editor is used directly, nothing happens.
  if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>()) dialog->exitModalState(0);
}

void RelativeMacroEditor::Open(const dsp::Patch& patch, const dsp::RelativeMacro& macro, bool isNew,
                               juce::Component& centreAround, Callback onApply) {
  auto editor = std::make_unique<RelativeMacroEditor>(patch, macro, isNew, std::move(onApply));
  juce::DialogWindow::LaunchOptions options;
  options.dialogTitle = isNew ? kNewTitle : kEditTitle;
  options.dialogBackgroundColour = PaletteColour(PaletteRole::Field);
  options.componentToCentreAround = &centreAround;
  options.escapeKeyTriggersCloseButton = true;
  options.useNativeTitleBar = true;
  options.resizable = true;
  // The dialog takes ownership of the editor.
  options.content.setOwned(editor.release());
  // The shared look-and-feel is applied to the window only when launchAsync returns one.
  if (juce::DialogWindow* window = options.launchAsync())
    window->setLookAndFeel(&SharedLookAndFeel());
}

void RelativeMacroEditor::paint(juce::Graphics& g) {
  visual::Panel(g, getLocalBounds().toFloat(), PaletteColour(PaletteRole::Accent));
}

void RelativeMacroEditor::resized() {
  const int x = 0;
  const int y = 0;
  const int W = getWidth();
  const int H = getHeight();
  // Example at 650 x 640: D is 618 and E is 608 inside the 16-pixel margins; the header row is 32
  // tall, the description 46 and the button strip 40, which leaves the viewport 490.
  const int D = std::max(W - 32, 0);
  const int E = std::max(H - 32, 0);
  const int h = std::min(E, 32);
  const int m = std::min(D, 144);
  // The details button takes the right 144 pixels of the header row, and the name field fills the
  // rest less an 8-pixel gap.
  details_button_.setBounds(x + 16 + D - m + 2, y + 18, std::max(m - 4, 0), std::max(h - 4, 0));
  name_.setBounds(x + 16, y + 16, (D - m) - std::min(D - m, 8), h);
  const int n = std::min(E - h, 46);
  description_.setBounds(x + 16, y + 16 + h, D, n);
  const int b = std::min(E - h - n, 40);
  const int bottom = y + 16 + E - b;
  const int a = std::min(D, 180);
  const int buttonHeight = b < 5 ? 0 : b - 4;
  // Apply sits at the right and is at most 180 wide, with cancel, at most 90 wide, to its left;
  // widths and heights drop to zero rather than going negative.
  apply_.setBounds(x + 16 + D - a + 2, bottom + 2, a < 4 ? 0 : a - 4, buttonHeight);
  const int c = std::min(D - a, 90);
  cancel_.setBounds(x + 16 + D - a - c + 2, bottom + 2, c < 5 ? 0 : c - 4, buttonHeight);
  viewport_.setBounds(x + 16, y + 16 + h + n, D, std::max(E - h - n - b, 0));

  // When there is room, the content is 16 pixels narrower than the viewport, leaving space for the
  // vertical scroll bar; at 650 wide it is 602.
  const int w = W - 32 > 116 ? W - 48 : 100;
  content_.setSize(w, kRelativeMacroEditorRowHeight * static_cast<int>(rows_.size()));
  const int d1 = std::min(w, 112);
  const int r = w - d1;
  const int d2 = std::min(r, 142);
  const int third = (2 * w) / 3;
  for (std::size_t k = 0; k < rows_.size(); ++k) {
    Row& row = *rows_[k];
    const int t = kRelativeMacroEditorRowHeight * static_cast<int>(k);
    row.name.setBounds(0, t, third, 26);
    row.base.setBounds(third, t, w - third, 26);
    row.direction.setBounds(2, t + 28, d1 - 4, 38);
    row.mode.setVisible(details_);
    if (details_) row.mode.setBounds(d1 + 2, t + 28, d2 < 5 ? 0 : d2 - 4, 38);
    // With details shown, the amount slider starts after the mode box; with details hidden, it
    // also takes the mode box's space. At 602 wide that is 342 pixels versus 484.
    const int s = details_ ? d1 + d2 : d1;
    const int f = details_ ? r - d2 : r;
    row.depth.setBounds(s + 3, t + 29, f < 7 ? 0 : f - 6, 36);
  }
}

}  // namespace vantorel::desktop
