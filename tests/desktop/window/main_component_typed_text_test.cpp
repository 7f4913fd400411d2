// Every field of the editor reads a typed value the same way: by its leading number. Walked over
// the real window with every control pinned, in each of its main views, and over the panels that
// open in their own windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "desktop/harmony/rhythm_editor.h"
#include "desktop/host/midi_settings_panel.h"
#include "desktop/modulation/relative_macro_editor.h"
#include "desktop/synthetic_events.h"
#include "desktop/window/window_commands_support.h"

namespace vantorel::desktop {
namespace {

void CollectEditableSliders(juce::Component& root, std::vector<juce::Slider*>& found) {
  if (auto* slider = dynamic_cast<juce::Slider*>(&root);
      slider != nullptr && slider->isTextBoxEditable() &&
      slider->getTextBoxPosition() != juce::Slider::NoTextBox) {
    if (std::find(found.begin(), found.end(), slider) == found.end()) found.push_back(slider);
  }
  for (juce::Component* child : root.getChildren()) CollectEditableSliders(*child, found);
}

// The bend field keeps only digits, signs and points of a text before it reads the number, so
// "12 34" is 1234 there ("Concave 30%" is how it shows its value); every other field ignores what
// follows the first number.
bool KeepsOnlyDigits(const juce::Slider& slider) {
  return slider.getComponentID() == "builder-bend";
}

class TypedTextTest : public test::WindowCommandsTest {};

TEST_F(TypedTextTest, EveryEditableFieldReadsTheLeadingNumberOfATypedText) {
  auto& w = Open();
  w.setSize(1600, 1000);
  Tick(2);
  PerformanceWorkspace& workspace = w.Workspace();
  test::Click(workspace.yourControlsButton);
  test::Click(workspace.addAllButton);
  Tick(2);

  std::vector<juce::Slider*> sliders;
  CollectEditableSliders(w, sliders);
  workspace.SetDesign(true);
  Tick(2);
  CollectEditableSliders(w, sliders);
  workspace.SetDesign(false);
  workspace.SetClassic(true);
  Tick(2);
  CollectEditableSliders(w, sliders);
  CollectEditableSliders(w.Expression(), sliders);

  // The panels that open in windows of their own.
  dsp::Patch patch = w.Patch();
  patch.macro[0].target[0] = {dsp::ControlId{9}, dsp::RelativeMode::scale, 1.0f};
  RelativeMacroEditor macro(patch, patch.macro[0], false, [](dsp::RelativeMacro) {});
  CollectEditableSliders(macro, sliders);
  MidiSettingsPanel midi(host.processor->Audio(), true, patch,
                         [] { return juce::Array<juce::MidiDeviceInfo>(); });
  CollectEditableSliders(midi, sliders);
  RhythmEditor rhythm;
  CollectEditableSliders(rhythm, sliders);

  // Every control pinned, the design view, classic and the editors: hundreds of fields.
  EXPECT_GT(sliders.size(), 250u);
  for (juce::Slider* slider : sliders) {
    SCOPED_TRACE((slider->getComponentID() + " / " + slider->getName()).toStdString());
    ASSERT_NE(slider->valueFromTextFunction, nullptr)
        << "left to the framework's own reading of typed text";
    if (!KeepsOnlyDigits(*slider)) {
      EXPECT_EQ(slider->getValueFromText("7,5"), slider->getValueFromText("7"));
      EXPECT_EQ(slider->getValueFromText("7.5.3"), slider->getValueFromText("7.5"));
      EXPECT_EQ(slider->getValueFromText("12 34"), slider->getValueFromText("12"));
      EXPECT_EQ(slider->getValueFromText("abc"), slider->getValueFromText("0"));
    }
    // A text beyond every range never turns into something that is not a number.
    EXPECT_FALSE(std::isnan(slider->getValueFromText("1e99999999999")));
    EXPECT_FALSE(std::isnan(slider->getValueFromText("-1e99999999999")));
  }
}

}  // namespace
}  // namespace vantorel::desktop
