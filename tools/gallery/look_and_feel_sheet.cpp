/*
 * Draws one of each widget through the shared look and feel as a captioned grid of rows, and
 * separately builds a message-box look from loose parts. LookAndFeelSheet's constructor runs the
 * Build steps in order, and that order is the row order from top to bottom. Each step opens a row
 * with AddRow and fills it through Add, which gives the component the shared look and feel, makes
 * it visible and stores it with its preferred size and weight. resized splits the height among
 * rows and each row's width among its cells by weight; paint draws captions and dividers in the
 * areas resized stored.
 */
#include "tools/gallery/look_and_feel_sheet.h"

#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/morph_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "dsp/control_access.h"
#include "dsp/control_catalogue.h"

namespace vantorel::gallery {
namespace {

using desktop::SharedLookAndFeel;

// A pop-up menu's background and items as the look and feel draws them in an open menu.
class MenuSample : public juce::Component {
 public:
  // Calls the look and feel's menu drawing directly instead of opening a real PopupMenu. Items are
  // stacked from y = 4 with a 2-pixel inset on each side.
  void paint(juce::Graphics& g) override {
    auto& lf = getLookAndFeel();
    lf.drawPopupMenuBackground(g, getWidth(), getHeight());
    struct Item {
      const char* text;
      bool separator, active, highlighted, ticked, submenu;
    };
    const Item items[] = {{"Graphite", false, true, false, true, false},
                          {"Obsidian", false, true, true, false, false},
                          {"", true, true, false, false, false},
                          {"TEMPO SYNC", false, true, false, false, true},
                          {"2/1 / outside range", false, false, false, false, false}};
    int y = 4;
    for (const Item& item : items) {
      int width = 0;
      int height = 0;
      // 30 is the standard item height passed in; the look and feel writes the measured size back,
      // and the next item starts where this one's height ends.
      lf.getIdealPopupMenuItemSize(item.text, item.separator, 30, width, height);
      lf.drawPopupMenuItem(g, {2, y, getWidth() - 4, height}, item.separator, item.active,
                           item.highlighted, item.ticked, item.submenu, item.text, {}, nullptr,
                           nullptr);
      y += height;
    }
  }
};

class LookAndFeelSheet : public juce::Component {
 public:
  explicit LookAndFeelSheet(const dsp::Patch& patch) : patch_(patch) {
    setLookAndFeel(&SharedLookAndFeel());
    BuildButtons();
    BuildToggles();
    BuildKnobs();
    BuildLines();
    BuildFields();
  }
  // Every cell and the sheet itself drop the shared look and feel before the components are
  // destroyed.
  ~LookAndFeelSheet() override {
    for (auto& row : rows_) {
      for (auto& cell : row.cells) cell.component->setLookAndFeel(nullptr);
    }
    setLookAndFeel(nullptr);
  }

  void paint(juce::Graphics& g) override {
    g.fillAll(desktop::PaletteColour(ui::PaletteRole::Window));
    g.setFont(desktop::typography::Font(12.0f, true));
    for (const Row& row : rows_) {
      g.setColour(desktop::PaletteColour(ui::PaletteRole::MutedInk));
      // Captions sit in the 130-pixel left column, inset 12 pixels, and the divider runs along the
      // row's last pixel row.
      g.drawText(row.caption, row.area.withWidth(kCaptionWidth).reduced(12, 0),
                 juce::Justification::centredLeft);
      g.setColour(desktop::PaletteColour(ui::PaletteRole::Line));
      g.drawHorizontalLine(row.area.getBottom() - 1, 12.0f, static_cast<float>(getWidth() - 12));
    }
  }

  void resized() override {
    // Rows share the height by weight; cells share a row's width by weight and keep their own
    // preferred size inside their slot, centred.
    float total = 0.0f;
    // Every row built here has at least one cell and a positive weight, which keeps both divisions
    // below finite.
    for (const Row& row : rows_) total += row.weight;
    float y = 8.0f;
    // At the natural 1180 x 760, available is 744 and the weights sum to 9.4, so a weight-1 row
    // gets about 79 pixels and the 2.2 fields row about 174.
    const float available = static_cast<float>(getHeight() - 16);
    for (Row& row : rows_) {
      const float h = available * row.weight / total;
      row.area = juce::Rectangle<float>(0.0f, y, static_cast<float>(getWidth()), h).toNearestInt();
      y += h;
      // Cells get the width to the right of the caption column, less 8 pixels a side and 6 top and
      // bottom: 1180 - 130 - 16 = 1034 pixels at natural size.
      juce::Rectangle<int> cells = row.area.withTrimmedLeft(kCaptionWidth).reduced(8, 6);
      float weights = 0.0f;
      for (const Cell& cell : row.cells) weights += cell.weight;
      float x = static_cast<float>(cells.getX());
      for (Cell& cell : row.cells) {
        // The buttons row has eight weight-1 cells, so each slot is 1034 / 8 ≈ 129.3, truncated to
        // 129. An 79-pixel row leaves 67 in height, so a 96 x 32 button is centred in a 129 x 67
        // slot.
        const float w = static_cast<float>(cells.getWidth()) * cell.weight / weights;
        const juce::Rectangle<int> slot(static_cast<int>(x), cells.getY(), static_cast<int>(w),
                                        cells.getHeight());
        x += w;
        // A preferred width or height of 0 takes the slot's width less 8 or its height less 4, and
        // each size is capped by the slot. The morph rail has weight 3 of 4, so it gets a
        // 775-pixel slot and is 767 wide.
        const int width =
            std::min(cell.width > 0 ? cell.width : slot.getWidth() - 8, slot.getWidth() - 4);
        const int height =
            std::min(cell.height > 0 ? cell.height : slot.getHeight() - 4, slot.getHeight());
        cell.component->setBounds(slot.withSizeKeepingCentre(width, height));
      }
    }
  }

 private:
  static constexpr int kCaptionWidth = 130;

  struct Cell {
    std::unique_ptr<juce::Component> component;
    int width;   // 0: the slot's
    int height;  // 0: the row's
    float weight;
  };
  struct Row {
    juce::String caption;
    float weight;
    std::vector<Cell> cells;
    juce::Rectangle<int> area;
  };

  // The returned reference is valid only until the next AddRow, since push_back may move rows_.
  // Each Build step finishes one row before opening the next.
  Row& AddRow(const juce::String& caption, float weight) {
    rows_.push_back({caption, weight, {}, {}});
    return rows_.back();
  }

  template <typename T>
  T& Add(Row& row, std::unique_ptr<T> component, int width, int height, float weight = 1.0f) {
    // ref points at the heap object owned by the unique_ptr, so it stays valid when row.cells
    // grows and moves the Cell.
    T& ref = *component;
    component->setLookAndFeel(&SharedLookAndFeel());
    addAndMakeVisible(*component);
    row.cells.push_back({std::move(component), width, height, weight});
    return ref;
  }

  juce::TextButton& Button(Row& row, const juce::String& text, int width = 96) {
    return Add(row, std::make_unique<juce::TextButton>(text), width, 32);
  }

  void BuildButtons() {
    Row& plain = AddRow("BUTTONS", 1.0f);
    Button(plain, "Apply");
    Button(plain, "Latch").setToggleState(true, juce::dontSendNotification);
    Button(plain, "Disabled").setEnabled(false);
    // The buttons in this row differ only in toggle state, enabled state and the desktop property
    // flags they carry.
    Button(plain, "Quiet").getProperties().set(desktop::kQuietProperty, true);
    auto& quietOn = Button(plain, "Quiet on");
    quietOn.getProperties().set(desktop::kQuietProperty, true);
    quietOn.setToggleState(true, juce::dontSendNotification);
    Button(plain, "Tab").getProperties().set(desktop::kShellTabProperty, true);
    auto& tabOn = Button(plain, "Tab on");
    tabOn.getProperties().set(desktop::kShellTabProperty, true);
    // Shells give their tabs ink for the "on" text, as the soft fill is no button face.
    tabOn.setColour(juce::TextButton::textColourOnId, desktop::PaletteColour(ui::PaletteRole::Ink));
    tabOn.setToggleState(true, juce::dontSendNotification);
    auto& neutral = Button(plain, "Neutral");
    neutral.getProperties().set(desktop::kNeutralSelectionProperty, true);
    neutral.getProperties().set(desktop::kQuietProperty, true);
    neutral.setToggleState(true, juce::dontSendNotification);

    Row& kinds = AddRow("FAMILIES, ICONS", 1.0f);
    Button(kinds, "SUB", 88);
    Button(kinds, "FM", 88).setToggleState(true, juce::dontSendNotification);
    Button(kinds, "ADDITIVE", 104);
    Button(kinds, "HYBRID", 96).setToggleState(true, juce::dontSendNotification);
    // Each icon button keeps its text and names its icon through kIconProperty. The lambda
    // captures kinds by reference, so every call comes before the next AddRow.
    const auto icon = [&](const char* name, const juce::String& text, int width) -> juce::Button& {
      auto& button = Button(kinds, text, width);
      button.getProperties().set(desktop::kIconProperty, name);
      return button;
    };
    icon(desktop::kUndoIcon, "Undo", 96);
    // Undo appears at 96 and at 36 pixels wide, and Lock appears both on and off.
    icon(desktop::kUndoIcon, "Undo", 36);
    icon(desktop::kRedoIcon, "Redo", 36);
    icon(desktop::kRouteBypassIcon, "Bypass", 36);
    icon(desktop::kComponentLockIcon, "Lock", 36).setToggleState(true, juce::dontSendNotification);
    icon(desktop::kComponentLockIcon, "Lock", 36);
    icon(desktop::kMoreIcon, "More", 36);
    Button(kinds, "Dice", 36).getProperties().set(desktop::kDiceProperty, true);

    Row& morph = AddRow("MORPH", 1.0f);
    // The endpoints weigh 0.5 each and the rail 3, so the rail takes three quarters of the row's
    // width.
    auto& a = Add(morph, std::make_unique<juce::TextButton>("A"), 64, 44, 0.5f);
    a.getProperties().set(desktop::kMorphEndpointProperty, true);
    a.setToggleState(true, juce::dontSendNotification);
    auto& rail = Add(morph, std::make_unique<juce::Slider>(), 0, 44, 3.0f);
    // The ribbon is told apart by its component ID; it runs from 0 to 1 with no text box.
    rail.setComponentID(desktop::kMorphRibbonId);
    rail.setSliderStyle(juce::Slider::LinearHorizontal);
    rail.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    rail.setRange(0.0, 1.0);
    rail.setValue(0.35, juce::dontSendNotification);
    auto& b = Add(morph, std::make_unique<juce::TextButton>("B"), 64, 44, 0.5f);
    b.getProperties().set(desktop::kMorphEndpointProperty, true);
  }

  void BuildToggles() {
    Row& row = AddRow("TOGGLES, LABELS", 1.0f);
    Add(row, std::make_unique<juce::ToggleButton>("Sync to host"), 150, 28)
        .setToggleState(true, juce::dontSendNotification);
    Add(row, std::make_unique<juce::ToggleButton>("Latch"), 110, 28);
    auto& off = Add(row, std::make_unique<juce::ToggleButton>("Disabled, ticked"), 160, 28);
    off.setToggleState(true, juce::dontSendNotification);
    off.setEnabled(false);
    Add(row, std::make_unique<juce::Label>("", "A plain label"), 140, 24);
    auto& boxed = Add(row, std::make_unique<juce::Label>("", "Outlined label"), 140, 26);
    boxed.setColour(juce::Label::outlineColourId, desktop::PaletteColour(ui::PaletteRole::Line));
    boxed.setColour(juce::Label::backgroundColourId,
                    desktop::PaletteColour(ui::PaletteRole::Field));
    boxed.setJustificationType(juce::Justification::centred);
  }

  // A slider for one control of the patch, with its range, value and texts.
  juce::Slider& ControlSlider(Row& row, dsp::ControlId id, juce::Slider::SliderStyle style,
                              int width, int height, float weight = 1.0f) {
    auto& slider = Add(row, std::make_unique<juce::Slider>(style, juce::Slider::TextBoxBelow),
                       width, height, weight);
    // If the ID has no descriptor, the slider keeps JUCE's default range.
    if (const dsp::ControlDescriptor* d = dsp::DescriptorFor(id)) {
      slider.setRange(d->minimum, d->maximum);
      // Log controls put their geometric mean at the slider's centre: for 20 to 20000 that is
      // sqrt(400000) ≈ 632. A minimum at or below 0 would make that mean 0 or undefined, so such
      // controls stay linear.
      if (d->scale == dsp::ControlScale::Log && d->minimum > 0.0f) {
        slider.setSkewFactorFromMidPoint(std::sqrt(static_cast<double>(d->minimum) * d->maximum));
      }
    }
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, std::min(width, 80), 16);
    // The value is set after the range, so it is clamped only to the control's own range, and
    // without notification so no listener runs.
    slider.setValue(dsp::ReadControl(patch_, id), juce::dontSendNotification);
    desktop::ConfigureTempoText(slider, patch_, id);
    return slider;
  }

  void BuildKnobs() {
    using S = juce::Slider::SliderStyle;
    // Weight 1.6 gives this row about 127 pixels at natural size, against about 79 for a weight-1
    // row, room for the 76-pixel knobs.
    Row& row = AddRow("KNOBS", 1.6f);
    const auto knob = [&](int id) -> juce::Slider& {
      auto& slider = ControlSlider(row, static_cast<dsp::ControlId>(id),
                                   S::RotaryHorizontalVerticalDrag, 84, 76);
      slider.getProperties().set(desktop::kRackKnobProperty, true);
      return slider;
    };
    knob(dsp::kControlCutoff);
    knob(10);   // resonance
    knob(142);  // tone, around 0
    knob(17).getProperties().set(desktop::visual_v2::kModAssignedProperty, true);
    // Knob 147 carries every mod property used in this sheet: assigned, feedback available and a
    // target of 0.85.
    auto& live = knob(147);
    live.getProperties().set(desktop::visual_v2::kModAssignedProperty, true);
    live.getProperties().set(desktop::visual_v2::kModFeedbackAvailableProperty, true);
    live.getProperties().set(desktop::visual_v2::kModTargetProperty, 0.85);
    auto& graph = knob(148);
    graph.getProperties().set(desktop::kGraphKnobProperty, true);
    knob(dsp::kControlMacro1).setEnabled(false);
  }

  void BuildLines() {
    using S = juce::Slider::SliderStyle;
    Row& row = AddRow("LINES", 1.6f);
    ControlSlider(row, static_cast<dsp::ControlId>(0), S::RotaryHorizontalVerticalDrag, 120, 60);
    ControlSlider(row, static_cast<dsp::ControlId>(17), S::LinearHorizontal, 140, 44);
    ControlSlider(row, dsp::kControlMacro1, S::LinearHorizontal, 140, 44);
    auto& tone = ControlSlider(row, static_cast<dsp::ControlId>(142), S::LinearHorizontal, 140, 44);
    tone.getProperties().set(desktop::visual_v2::kModAssignedProperty, true);
    auto& range =
        Add(row, std::make_unique<juce::Slider>(S::TwoValueHorizontal, juce::Slider::NoTextBox),
            140, 32);
    range.setRange(0.0, 1.0);
    // The three-value slider gets its min and max before its value, so 0.45 lands between 0.1 and
    // 0.9.
    range.setMinAndMaxValues(0.2, 0.7, juce::dontSendNotification);
    auto& three =
        Add(row, std::make_unique<juce::Slider>(S::ThreeValueHorizontal, juce::Slider::NoTextBox),
            140, 32);
    three.setRange(0.0, 1.0);
    three.setMinAndMaxValues(0.1, 0.9, juce::dontSendNotification);
    three.setValue(0.45, juce::dontSendNotification);
    ControlSlider(row, static_cast<dsp::ControlId>(148), S::LinearVertical, 60, 96, 0.5f);
    ControlSlider(row, static_cast<dsp::ControlId>(9), S::LinearHorizontal, 140, 44)
        .setEnabled(false);
  }

  void BuildFields() {
    // This is the tallest row, about 174 pixels at natural size, leaving a 162-pixel cell height
    // for the 170-pixel menu sample.
    Row& row = AddRow("FIELDS, MENUS", 2.2f);
    auto& combo = Add(row, std::make_unique<juce::ComboBox>(), 150, 30);
    // Item IDs start at 1 because JUCE reserves 0 for no selection.
    combo.addItemList({"Graphite", "Obsidian"}, 1);
    combo.setSelectedId(1, juce::dontSendNotification);
    auto& disabled = Add(row, std::make_unique<juce::ComboBox>(), 150, 30);
    disabled.addItem("Disabled", 1);
    disabled.setSelectedId(1, juce::dontSendNotification);
    disabled.setEnabled(false);
    auto& editor = Add(row, std::make_unique<juce::TextEditor>(), 170, 30);
    editor.setText("Typed text");
    auto& multi = Add(row, std::make_unique<juce::TextEditor>(), 170, 70);
    multi.setMultiLine(true);
    multi.setText("A longer note that wraps onto a second line of the field.");
    // false makes the bar horizontal. A 20 to 30 range over limits of 0 to 100 gives a thumb one
    // tenth of the track long, starting one fifth of the way in.
    auto& scroll = Add(row, std::make_unique<juce::ScrollBar>(false), 150, 14);
    scroll.setAutoHide(false);
    scroll.setRangeLimits(0.0, 100.0);
    scroll.setCurrentRange(20.0, 30.0);
    Add(row, std::make_unique<MenuSample>(), 190, 170, 1.2f);
  }

  dsp::Patch patch_;
  std::vector<Row> rows_;
};

// The message box's look: its colours, text and "OK" button at the look and feel's alert button
// height. A real alert window measures itself against a monitor, which an off-screen run has
// none of, so the box is composed here from the same parts.
class MessageSample : public juce::Component {
 public:
  MessageSample() : ok_("OK") {
    setLookAndFeel(&SharedLookAndFeel());
    addAndMakeVisible(ok_);
    setSize(420, 190);
  }
  ~MessageSample() override { setLookAndFeel(nullptr); }

  void paint(juce::Graphics& g) override {
    auto& lf = getLookAndFeel();
    g.fillAll(lf.findColour(juce::AlertWindow::backgroundColourId));
    g.setColour(lf.findColour(juce::AlertWindow::outlineColourId));
    g.drawRect(getLocalBounds());
    g.setColour(lf.findColour(juce::AlertWindow::textColourId));
    g.setFont(desktop::typography::Font(17.0f, true));
    // Title and body sit at fixed offsets; the body wraps into at most 3 lines within 50 pixels.
    g.drawText("Patch not saved", 24, 20, getWidth() - 48, 24, juce::Justification::centredLeft);
    g.setFont(desktop::typography::Font(14.0f, false));
    g.drawFittedText("The file could not be written. Check that the folder exists and try again.",
                     24, 54, getWidth() - 48, 50, juce::Justification::topLeft, 3);
  }

  void resized() override {
    // The OK button is 96 wide, 24 pixels from the right and 20 from the bottom; only its height
    // comes from the look and feel.
    const int height = getLookAndFeel().getAlertWindowButtonHeight();
    ok_.setBounds(getWidth() - 24 - 96, getHeight() - 20 - height, 96, height);
  }

 private:
  juce::TextButton ok_;
};

}  // namespace

std::unique_ptr<juce::Component> MakeLookAndFeelSheet(const GalleryContext& context) {
  // The sheet sets no size of its own, so its gallery entry names every size it renders at.
  return std::make_unique<LookAndFeelSheet>(context.patch);
}

std::unique_ptr<juce::Component> MakeThemedMessageSample(const GalleryContext&) {
  return std::make_unique<MessageSample>();
}

}  // namespace vantorel::gallery
