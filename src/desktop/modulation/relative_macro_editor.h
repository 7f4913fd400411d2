#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dsp/patch.h"

namespace vantorel::desktop {

// The name a macro stores for what the musician typed: trimmed, "MACRO" when blank, and at most
// 47 bytes of UTF-8 that never end inside a character.
std::string MacroNameBytes(const juce::String& typed);

// The dialog's height for a number of target rows.
int RelativeMacroEditorHeight(int rows);

// The dialog in which the musician names a relative macro and sets, per target, the direction,
// the mapping mode and the amount. It edits a copy of the macro and hands the result to its
// callback on apply; it never touches a patch. Message thread only.
class RelativeMacroEditor : public juce::Component {
 public:
  using Callback = std::function<void(dsp::RelativeMacro)>;

  // One target's controls, placed straight into the list's content.
  struct Row {
    juce::Label name;
    juce::Label base;
    juce::ComboBox direction;
    juce::ComboBox mode;
    juce::Slider depth;
    std::size_t slot = 0;
  };

  RelativeMacroEditor(const dsp::Patch& patch, const dsp::RelativeMacro& macro, bool isNew,
                      Callback onApply);
  ~RelativeMacroEditor() override;

  // Builds the editor and shows it in its own asynchronous modal dialog around `centreAround`.
  static void Open(const dsp::Patch& patch, const dsp::RelativeMacro& macro, bool isNew,
                   juce::Component& centreAround, Callback onApply);

  void paint(juce::Graphics& g) override;
  void resized() override;

  // For tests.
  juce::TextEditor& NameEditor() { return name_; }
  juce::TextButton& ApplyButton() { return apply_; }
  juce::TextButton& CancelButton() { return cancel_; }
  juce::TextButton& DetailsButton() { return details_button_; }
  juce::Viewport& List() { return viewport_; }
  std::vector<std::unique_ptr<Row>>& Rows() { return rows_; }
  // What apply would deliver now.
  dsp::RelativeMacro Edited() const;

 private:
  void ModeChanged(Row& row);
  void Close();

  dsp::RelativeMacro macro_;
  Callback on_apply_;
  juce::TextEditor name_;
  juce::Label description_;
  juce::Viewport viewport_;
  juce::Component content_;
  std::vector<std::unique_ptr<Row>> rows_;
  juce::TextButton apply_;
  juce::TextButton cancel_{"CANCEL"};
  juce::TextButton details_button_{"MAPPING DETAILS"};
  bool details_ = false;
};

}  // namespace vantorel::desktop
