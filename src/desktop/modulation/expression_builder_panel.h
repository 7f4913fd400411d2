#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "desktop/modulation/expression_builder.h"

namespace vantorel::desktop {

// Where the builder panel's parts sit at a width and height; narrow below 480.
struct BuilderPanelLayout {
  juce::Rectangle<int> part, depthCaption, depth, timeCaption, time, unit;
  std::array<juce::Rectangle<int>, 4> envelopeCaptions{}, envelope{};
  std::array<juce::Rectangle<int>, expression_builder::kElementCount> buttons{};
  juce::Rectangle<int> bendCaption, bend, message;
  bool narrow = false;
};

BuilderPanelLayout LayoutBuilderPanel(int width, int height);

// The expression window's side panel that composes text without typing: it packs its values
// into builder settings and raises `onAdd` with an element; the window runs the builder and
// reports back through ShowMessage. It also lists the draft's calls for selection.
class ExpressionBuilderPanel : public juce::Component {
 public:
  std::function<void(expression_builder::Element, const expression_builder::Settings&)> onAdd;
  std::function<void(std::size_t, std::size_t)> onSelectPart;

  ExpressionBuilderPanel();
  ~ExpressionBuilderPanel() override;

  void SetDraft(const std::string& draft);
  expression_builder::Settings Settings() const;
  void ShowMessage(const juce::String& text, bool error);
  void ClearMessage();
  void Configure(juce::Slider& slider, juce::Label& label, const juce::String& caption,
                 double value, double minimum, double maximum, double step,
                 const juce::String& tooltip);

  void paint(juce::Graphics& g) override;
  void resized() override;
  void lookAndFeelChanged() override;

  // For the window and tests.
  juce::ComboBox& PartMenu() { return part_menu_; }
  juce::ComboBox& UnitMenu() { return unit_menu_; }
  juce::Slider& DepthSlider() { return depth_; }
  juce::Slider& TimeSlider() { return time_; }
  juce::Slider& BendSlider() { return bend_; }
  juce::Slider& AttackSlider() { return attack_; }
  juce::TextButton& ElementButton(int element) {
    return buttons_[static_cast<std::size_t>(element)];
  }
  juce::Label& Message() { return message_; }
  bool MessageIsError() const { return message_is_error_; }
  const std::vector<expression_builder::Part>& DraftParts() const { return parts_; }

 private:
  juce::ComboBox part_menu_;
  std::string draft_;
  std::vector<expression_builder::Part> parts_;
  bool message_is_error_ = false;
  juce::Slider depth_, time_, attack_, decay_, sustain_, release_, bend_;
  juce::Label depth_label_, time_label_, attack_label_, decay_label_, sustain_label_,
      release_label_, bend_label_, message_;
  juce::ComboBox unit_menu_;
  std::array<juce::TextButton, expression_builder::kElementCount> buttons_;
};

// The bend slider's value text and its reading of typed text.
juce::String BendText(double value);
double BendFromText(const juce::String& text);

}  // namespace vantorel::desktop
