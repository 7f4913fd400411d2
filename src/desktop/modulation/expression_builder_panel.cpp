/*
 * Hosts the builder's controls in a JUCE component and passes choices out through two callbacks;
 * it never edits text itself. Each of the nine buttons sends its element index, with a Settings
 * snapshot of the sliders and unit menu, to onAdd; the part menu sends the byte range of the
 * chosen Part to onSelectPart. The owner calls SetDraft to refresh the part list from the current
 * draft and ShowMessage to report results. Any slider or unit change puts the default hint back.
 * Geometry comes from the pure LayoutBuilderPanel, which resized applies.
 */
#include "desktop/modulation/expression_builder_panel.h"

#include <algorithm>
#include <cmath>

#include "desktop/foundation/control_texts.h"

#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/vantorel_look_and_feel.h"

namespace vantorel::desktop {

namespace {

constexpr const char* kDefaultHint =
    "Set values, then add an element. Select text to replace/wrap just that part. A+D+R <= 100%; "
    "remaining time is hold. Draft only until Apply.";
constexpr const char* kPartPrompt = "Select a shape or inner body to edit";
constexpr const char* kPartTooltip =
    "Select a part, then wrap or replace it with a builder button.";
constexpr const char* kUnitTooltip =
    "Time units for the next element. Synced beats/bars use Vantorel's existing expression "
    "timing.";
constexpr const char* kShapeTooltip =
    "Replace selected text with this shape. With no selection, add movement to the existing "
    "shape; x/empty starts a new shape.";

struct ButtonText {
  const char* caption;
  const char* id;
  const char* tooltip;
};
// Entry k is the Element value that button k sends, so the order must follow the enum;
// LayoutBuilderPanel also places the buttons by these indices.
constexpr std::array<ButtonText, expression_builder::kElementCount> kButtons = {{
    {"WRAP LOOP", "builder-loop",
     "Start a loop or wrap selected movement. Select its body to replace the starter."},
    {"WRAP ENV", "builder-env",
     "Wrap the selection or draft in ENV. A/D/S/R use percentages; ENV takes over ramp/step "
     "timing. From x, creates a downward envelope."},
    {"+ OSCILLATE", "builder-oscillate", kShapeTooltip},
    {"+ RAMP DOWN", "builder-ramp-down", kShapeTooltip},
    {"+ RAMP UP", "builder-ramp-up", kShapeTooltip},
    {"+ STEP DOWN", "builder-step-down", kShapeTooltip},
    {"+ STEP UP", "builder-step-up", kShapeTooltip},
    {"+ CURVE UP", "builder-curve-up", kShapeTooltip},
    {"+ CURVE DOWN", "builder-curve-down", kShapeTooltip},
}};

}  // namespace

// Takes the slider's percent value: -30 gives "Concave 30%" and 0 gives "Linear"; the magnitude is
// rounded to a whole percent.
juce::String BendText(double value) {
  if (value == 0.0) return "Linear";
  return juce::String(value < 0.0 ? "Concave " : "Convex ") +
         juce::String(static_cast<int>(std::lround(std::abs(value)))) + "%";
}

double BendFromText(const juce::String& text) {
  // Reads what BendText writes ("Linear", "Concave 30%", "Convex 50%") and a bare number alike:
  // the words and the percent sign fall away, and "concave" anywhere bends the other way.
  const double number = LeadingNumber(text.retainCharacters("-0123456789."));
  // Only the kept characters are parsed; the concave check then forces the sign negative whether
  // or not a minus was typed.
  return text.containsIgnoreCase("concave") ? -std::abs(number) : number;
}

// Carves the panel from top to bottom inside an inset area (8 px at the sides, 4 px top and
// bottom): part menu, depth and time, the four envelope columns, then the button rows and bend,
// with the message taking what is left. Negative sizes are clamped to zero first. Below 480 px,
// depth and time stack.
BuilderPanelLayout LayoutBuilderPanel(int width, int height) {
  BuilderPanelLayout l;
  l.narrow = width < 480;
  auto area = juce::Rectangle<int>(0, 0, std::max(width, 0), std::max(height, 0)).reduced(8, 4);
  const int w = area.getWidth();
  l.part = area.removeFromTop(32).reduced(2);

  auto depthBlock = juce::Rectangle<int>();
  auto timeBlock = juce::Rectangle<int>();
  if (l.narrow) {
    auto rows = area.removeFromTop(70);
    depthBlock = rows.removeFromTop(34);
    timeBlock = rows.removeFromTop(36);
  } else {
    auto row = area.removeFromTop(34);
    // Depth gets 36% of the inner width, at least 120 px but never more than the row: a width of
    // 600 gives w 584, depth 210 and time 374.
    depthBlock = row.removeFromLeft(std::min(std::max(w * 36 / 100, 120), row.getWidth()));
    timeBlock = row;
  }
  l.depthCaption = depthBlock.removeFromLeft(58);
  l.depth = depthBlock.reduced(2);
  // A time block under 222 px gets a fixed 110 px unit menu; otherwise the menu gets half the
  // block, up to 150, so the 374 px block above gets 150.
  const int unitWidth = timeBlock.getWidth() < 222 ? 110 : std::min(timeBlock.getWidth() / 2, 150);
  l.unit = timeBlock.removeFromRight(unitWidth).reduced(3);
  l.timeCaption = timeBlock.removeFromLeft(38);
  l.time = timeBlock.reduced(2);

  auto envelope = area.removeFromTop(60);
  const int quarter = w / 4;
  for (std::size_t k = 0; k < 4; ++k) {
    // The first three columns take a quarter of w each, and the last takes whatever remains,
    // absorbing rounding.
    auto column = (k < 3 ? envelope.removeFromLeft(quarter) : envelope).reduced(2, 0);
    l.envelopeCaptions[k] = column.removeFromTop(16);
    column.removeFromTop(2);
    l.envelope[k] = column.withTrimmedBottom(2);
  }
  auto wraps = area.removeFromTop(40);
  const int third = w / 3;
  // Buttons 0 to 2 (loop, env, oscillate) share one row in thirds, then buttons 3 to 6 (ramps and
  // steps) share the next in quarters.
  for (std::size_t k = 0; k < 3; ++k)
    l.buttons[k] = (k < 2 ? wraps.removeFromLeft(third) : wraps).reduced(2);
  auto shapes = area.removeFromTop(40);
  for (std::size_t k = 0; k < 4; ++k)
    l.buttons[3 + k] = (k < 3 ? shapes.removeFromLeft(quarter) : shapes).reduced(2);
  // Bend sits with the two curve buttons it applies to: on its own line above them when narrow, or
  // in the left half of their row otherwise.
  if (l.narrow) {
    auto block = area.removeFromTop(74);
    auto bend = block.removeFromTop(36);
    l.bendCaption = bend.removeFromLeft(34);
    l.bend = bend.reduced(2);
    const int half = block.getWidth() / 2;
    l.buttons[7] = block.removeFromLeft(half).reduced(2);
    l.buttons[8] = block.reduced(2);
  } else {
    auto row = area.removeFromTop(40);
    auto bend = row.removeFromLeft(w / 2);
    l.bendCaption = bend.removeFromLeft(34);
    l.bend = bend.reduced(2);
    const int half = row.getWidth() / 2;
    l.buttons[7] = row.removeFromLeft(half).reduced(2);
    l.buttons[8] = row.reduced(2);
  }
  l.message = area.reduced(2, 0);
  return l;
}

ExpressionBuilderPanel::ExpressionBuilderPanel() {
  setComponentID("expression-builder");
  // The panel and its controls refuse keyboard focus and clicks do not grab it, so using the panel
  // leaves focus where it was.
  setWantsKeyboardFocus(false);
  setMouseClickGrabsKeyboardFocus(false);

  part_menu_.setComponentID("builder-part");
  part_menu_.setTextWhenNothingSelected(kPartPrompt);
  part_menu_.setTooltip(kPartTooltip);
  part_menu_.onChange = [this] {
    // Menu ids are part indices plus one; 0 means nothing is selected, and ids beyond parts_ or a
    // missing callback are ignored.
    const int n = part_menu_.getSelectedId();
    if (n < 1 || n > static_cast<int>(parts_.size()) || !onSelectPart) return;
    const expression_builder::Part& part = parts_[static_cast<std::size_t>(n - 1)];
    onSelectPart(part.start, part.end);
  };
  addAndMakeVisible(part_menu_);

  // Percent sliders hold the values as shown; Settings() divides them by 100.
  Configure(depth_, depth_label_, "Depth %", 50, 0, 100, 0.1,
            "Depth for the NEXT oscillator/ramp/step, or an Env created from x.");
  Configure(time_, time_label_, "Time", 2, 0.001, 9999, 0.001,
            "Duration or oscillator period for the NEXT element. Existing text is not rewritten.");
  Configure(attack_, attack_label_, "Attack %", 20, 0, 100, 0.1,
            "Fraction of Env duration spent attacking.");
  Configure(decay_, decay_label_, "Decay %", 20, 0, 100, 0.1,
            "Fraction of Env duration spent decaying.");
  Configure(sustain_, sustain_label_, "Sustain %", 60, 0, 100, 0.1,
            "Held movement depth, not a time fraction.");
  Configure(release_, release_label_, "Release %", 20, 0, 100, 0.1,
            "Fraction of Env duration returning to the starting value.");
  Configure(bend_, bend_label_, "Bend", 50, -100, 100, 1,
            "Bend for CurveUp / CurveDown: negative = concave, zero = linear, positive = convex. "
            "Set it, then add or replace a selected curve.");
  // Bend swaps Configure's inc/dec style for a horizontal slider whose text box uses BendText and
  // BendFromText; updateText shows the initial 50 as "Convex 50%".
  bend_.setSliderStyle(juce::Slider::LinearHorizontal);
  bend_.setTextBoxStyle(juce::Slider::TextBoxRight, false, 88, 22);
  bend_.textFromValueFunction = [](double v) { return BendText(v); };
  bend_.valueFromTextFunction = [](const juce::String& t) { return BendFromText(t); };
  bend_.updateText();

  // Item ids 1 to 4 map to Settings units 0 to 3: seconds, milliseconds, beats, bars.
  unit_menu_.addItem("seconds", 1);
  unit_menu_.addItem("milliseconds", 2);
  unit_menu_.addItem("beats / sync", 3);
  unit_menu_.addItem("bars / sync", 4);
  unit_menu_.setSelectedId(1, juce::dontSendNotification);
  unit_menu_.setComponentID("builder-time-unit");
  unit_menu_.setWantsKeyboardFocus(false);
  unit_menu_.setTooltip(kUnitTooltip);
  unit_menu_.onChange = [this] { ClearMessage(); };
  addAndMakeVisible(unit_menu_);

  for (std::size_t k = 0; k < buttons_.size(); ++k) {
    juce::TextButton& button = buttons_[k];
    button.setButtonText(kButtons[k].caption);
    button.setComponentID(kButtons[k].id);
    button.setTooltip(kButtons[k].tooltip);
    button.setMouseClickGrabsKeyboardFocus(false);
    // The captured index makes each button send its own element, and the settings are read at
    // click time.
    button.onClick = [this, k] {
      if (onAdd) onAdd(static_cast<expression_builder::Element>(k), Settings());
    };
    addAndMakeVisible(button);
  }

  message_.setWantsKeyboardFocus(false);
  message_.setFont(typography::Font(11.0f, false));
  message_.setJustificationType(juce::Justification::centredLeft);
  addAndMakeVisible(message_);
  ClearMessage();
}

// Detaches the shared look-and-feel that Configure gave each slider before the sliders are
// destroyed.
ExpressionBuilderPanel::~ExpressionBuilderPanel() {
  for (juce::Slider* s : {&depth_, &time_, &attack_, &decay_, &sustain_, &release_, &bend_})
    s->setLookAndFeel(nullptr);
}

// Prepares one numeric control and its caption. Double-clicking resets it to its starting value,
// and any change restores the hint so a stale error does not stay shown. The id comes from the
// caption: "Attack %" becomes "builder-attack".
void ExpressionBuilderPanel::Configure(juce::Slider& slider, juce::Label& label,
                                       const juce::String& caption, double value, double minimum,
                                       double maximum, double step, const juce::String& tooltip) {
  slider.setLookAndFeel(&SharedLookAndFeel());
  slider.setScrollWheelEnabled(false);
  slider.setWantsKeyboardFocus(false);
  slider.setMouseClickGrabsKeyboardFocus(false);
  slider.setSliderStyle(juce::Slider::IncDecButtons);
  slider.setTextBoxStyle(juce::Slider::TextBoxLeft, false, 60, 22);
  slider.setRange(minimum, maximum, step);
  slider.setValue(value, juce::dontSendNotification);
  slider.setDoubleClickReturnValue(true, value);
  ReadTypedNumbers(slider);
  slider.setTooltip(tooltip);
  slider.setComponentID("builder-" + caption.toLowerCase().replace(" %", ""));
  slider.onValueChange = [this] { ClearMessage(); };
  label.setText(caption, juce::dontSendNotification);
  label.setFont(typography::Font(11.0f, false));
  label.setColour(juce::Label::textColourId, PaletteColour(PaletteRole::MutedInk));
  label.setWantsKeyboardFocus(false);
  label.setMouseClickGrabsKeyboardFocus(false);
  addAndMakeVisible(slider);
  addAndMakeVisible(label);
}

void ExpressionBuilderPanel::SetDraft(const std::string& draft) {
  // An unchanged draft keeps the current menu and its selection instead of rebuilding them.
  if (draft == draft_) return;
  draft_ = draft;
  parts_ = expression_builder::Parts(draft_);
  part_menu_.clear(juce::dontSendNotification);
  for (std::size_t k = 0; k < parts_.size(); ++k) {
    const expression_builder::Part& part = parts_[k];
    // Each entry shows the part's label, three spaces and the part's bytes from the draft, read as
    // UTF-8 from byte offsets; ids are the index plus one, as onChange expects.
    part_menu_.addItem(juce::String::fromUTF8(part.label.c_str()) + "   " +
                           juce::String::fromUTF8(draft_.data() + part.start,
                                                  static_cast<int>(part.end - part.start)),
                       static_cast<int>(k) + 1);
  }
}

// Converts percentages to fractions (a bend of 50 becomes 0.5) and maps the unit menu id to 0 to
// 3, falling back to seconds when nothing is selected.
expression_builder::Settings ExpressionBuilderPanel::Settings() const {
  expression_builder::Settings s;
  s.depth = depth_.getValue() / 100.0;
  s.time = time_.getValue();
  s.attack = attack_.getValue() / 100.0;
  s.decay = decay_.getValue() / 100.0;
  s.sustain = sustain_.getValue() / 100.0;
  s.release = release_.getValue() / 100.0;
  s.bend = bend_.getValue() / 100.0;
  const int id = unit_menu_.getSelectedId();
  s.unit = id <= 0 ? 0 : std::min(id - 1, 3);
  return s;
}

// The error flag is kept so that lookAndFeelChanged can recolour the text later.
void ExpressionBuilderPanel::ShowMessage(const juce::String& text, bool error) {
  message_is_error_ = error;
  message_.setText(text, juce::dontSendNotification);
  message_.setColour(juce::Label::textColourId,
                     error ? visual::ErrorColour() : PaletteColour(PaletteRole::MutedInk));
}

void ExpressionBuilderPanel::ClearMessage() {
  ShowMessage(kDefaultHint, false);
}

void ExpressionBuilderPanel::paint(juce::Graphics& g) {
  g.setColour(PaletteColour(PaletteRole::Window));
  g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);
  g.setColour(PaletteColour(PaletteRole::Line));
  // The outline is inset half a pixel so its 1 px stroke lands on whole pixels, with sizes clamped
  // at zero.
  g.drawRoundedRectangle(0.5f, 0.5f, std::max(getWidth() - 1.0f, 0.0f),
                         std::max(getHeight() - 1.0f, 0.0f), 8.0f, 1.0f);
}

void ExpressionBuilderPanel::resized() {
  const BuilderPanelLayout l = LayoutBuilderPanel(getWidth(), getHeight());
  part_menu_.setBounds(l.part);
  depth_label_.setBounds(l.depthCaption);
  depth_.setBounds(l.depth);
  time_label_.setBounds(l.timeCaption);
  time_.setBounds(l.time);
  unit_menu_.setBounds(l.unit);
  const std::array<juce::Slider*, 4> envelope = {&attack_, &decay_, &sustain_, &release_};
  const std::array<juce::Label*, 4> captions = {&attack_label_, &decay_label_, &sustain_label_,
                                                &release_label_};
  for (std::size_t k = 0; k < 4; ++k) {
    captions[k]->setBounds(l.envelopeCaptions[k]);
    envelope[k]->setBounds(l.envelope[k]);
  }
  // Each button takes the layout rectangle at its own index.
  for (std::size_t k = 0; k < buttons_.size(); ++k) buttons_[k].setBounds(l.buttons[k]);
  bend_label_.setBounds(l.bendCaption);
  bend_.setBounds(l.bend);
  message_.setBounds(l.message);
}

void ExpressionBuilderPanel::lookAndFeelChanged() {
  // Palette colours may differ after a look-and-feel change, so the message colour is recomputed
  // from the stored error flag.
  message_.setColour(juce::Label::textColourId, message_is_error_
                                                    ? visual::ErrorColour()
                                                    : PaletteColour(PaletteRole::MutedInk));
}

}  // namespace vantorel::desktop
