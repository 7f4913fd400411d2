/*
 * Builds a sample editor window in layout-edit mode: a workspace holding two panels of knobs and
 * captions plus two buttons, with an ElementLayoutEditor over the whole window that stores its
 * layout in a new file under the temp folder. The constructor switches the editor to editing, adds
 * a label, groups the two buttons and then selects a knob. resized places the children and applies
 * the editor again, and the destructor deletes both files the editor used.
 */
#include "tools/gallery/element_layout_gallery_views.h"

#include <array>

#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/layout/element_layout_editor.h"

namespace vantorel::gallery {
namespace {

// A panel that paints the surface it sits on and lays its children out in a row of knobs with
// captions and a row of buttons, as the engine panels do.
class SamplePanel : public juce::Component {
 public:
  SamplePanel(const juce::String& id, const std::array<const char*, 3>& captions) {
    setComponentID(id);
    for (std::size_t i = 0; i < captions.size(); ++i) {
      auto& knob = knobs_[i];
      // The IDs knob-0 to knob-2 and caption-0 to caption-2 repeat in both panels; only the
      // panel's own ID differs.
      knob.setComponentID(juce::String("knob-") + juce::String(static_cast<int>(i)));
      knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
      knob.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
      knob.setRange(0.0, 1.0);
      // Starting values 0.25, 0.5 and 0.75, so the three knobs point differently.
      knob.setValue(0.25 + 0.25 * static_cast<double>(i), juce::dontSendNotification);
      addAndMakeVisible(knob);
      auto& caption = captions_[i];
      caption.setComponentID(juce::String("caption-") + juce::String(static_cast<int>(i)));
      caption.setText(captions[i], juce::dontSendNotification);
      caption.setJustificationType(juce::Justification::centred);
      addAndMakeVisible(caption);
      desktop::LinkLayoutControl(knob, {&caption});
    }
  }

  void paint(juce::Graphics& g) override {
    g.setColour(desktop::PaletteColour(ui::PaletteRole::Surface));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);
  }

  void resized() override {
    const int cell = getWidth() / 3;
    for (std::size_t i = 0; i < knobs_.size(); ++i) {
      const int x = static_cast<int>(i) * cell;
      // With a panel 576 wide each cell is 192: the knob is 160 square from y 20 to 180, and the
      // caption starts at y 184.
      knobs_[i].setBounds(x + 16, 20, cell - 32, cell - 32);
      captions_[i].setBounds(x + 8, cell - 8, cell - 16, 20);
    }
  }

  std::array<juce::Slider, 3> knobs_;
  std::array<juce::Label, 3> captions_;
};

class LayoutEditingSample : public juce::Component {
 public:
  // layoutFile_ is declared before editor_, so it already exists when the editor is built with it;
  // keep that declaration order.
  LayoutEditingSample()
      : layoutFile_(juce::File::getSpecialLocation(juce::File::tempDirectory)
                        .getNonexistentChildFile("vantorel-gallery-element-layout", ".txt")),
        editor_(*this, layoutFile_) {
    setLookAndFeel(&desktop::SharedLookAndFeel());
    workspace_.setComponentID("workspace");
    addAndMakeVisible(workspace_);
    workspace_.addAndMakeVisible(filter_);
    workspace_.addAndMakeVisible(amp_);
    for (auto* button : {&hold_, &latch_}) workspace_.addAndMakeVisible(*button);
    hold_.setComponentID("hold");
    latch_.setComponentID("latch");
    addChildComponent(editor_);
    setSize(1280, 800);
    setVisible(true);  // as an opened editor window: only shown elements can be selected

    editor_.SetEditing(true);
    editor_.AddLabel("FILTER SECTION");
    // Above the panels, where a musician would title them.
    for (auto& [key, label] : editor_.document.labels) label.x = label.y = 0.0f;
    // Clears the selection so that only the two buttons are selected when GroupSelection runs; the
    // middle amp knob is selected after grouping.
    editor_.selection.clear();
    editor_.SelectElement(&hold_, false, false, true);
    editor_.SelectElement(&latch_, true, false, true);
    editor_.GroupSelection();
    editor_.SelectElement(&amp_.knobs_[1], true, false, true);
    editor_.Apply();
  }

  ~LayoutEditingSample() override {
    setLookAndFeel(nullptr);
    layoutFile_.deleteFile();
    // Removes both the layout file and the editor's items file from the temp folder.
    editor_.ItemsFile().deleteFile();
  }

  void resized() override {
    // At 1280 by 800 the workspace is 1168 by 652. Each panel is 576 wide and 1168 / 6 + 20 = 214
    // high, and the buttons sit 24 below the filter panel.
    workspace_.setBounds(getLocalBounds().reduced(56, 24).withTrimmedBottom(100));
    const int w = workspace_.getWidth();
    filter_.setBounds(0, 60, w / 2 - 8, w / 6 + 20);
    amp_.setBounds(w / 2 + 8, 60, w / 2 - 8, w / 6 + 20);
    hold_.setBounds(0, filter_.getBottom() + 24, 120, 36);
    latch_.setBounds(132, filter_.getBottom() + 24, 120, 36);
    editor_.setBounds(getLocalBounds());
    // Applied again once the children have their new bounds.
    editor_.Apply();
  }

 private:
  juce::File layoutFile_;
  juce::Component workspace_;
  SamplePanel filter_{"filter", {"CUTOFF", "RESONANCE", "DRIVE"}};
  SamplePanel amp_{"amp", {"ATTACK", "RELEASE", "LEVEL"}};
  juce::TextButton hold_{"HOLD"};
  juce::TextButton latch_{"LATCH"};
  desktop::ElementLayoutEditor editor_;
};

}  // namespace

std::unique_ptr<juce::Component> MakeElementLayoutEditing(const GalleryContext&) {
  return std::make_unique<LayoutEditingSample>();
}

}  // namespace vantorel::gallery
