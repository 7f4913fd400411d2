#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

#include "desktop/board/performance_board.h"
#include "dsp/patch.h"

namespace vantorel::desktop {

namespace boxes_text {
inline constexpr const char* kBoxesFile = "performance-boxes-v1.txt";
inline constexpr const char* kBoxFileInfix = "-box-";
inline constexpr const char* kContainerId = "custom-boxes";
inline constexpr const char* kBoxIdPrefix = "box-";
inline constexpr const char* kBoardId = "controls";
inline constexpr const char* kAddControlId = "add-control";
inline constexpr const char* kOptionsId = "box-options";
inline constexpr const char* kAddControl = "+ CONTROL";
inline constexpr const char* kOptions = "...";
inline constexpr const char* kOptionsTip = "Rename or remove this box";
inline constexpr const char* kDefaultNamePrefix = "BOX ";
inline constexpr const char* kRenameItem = "Rename box...";
inline constexpr const char* kRemoveItem = "Remove box";
inline constexpr const char* kRenameTitle = "Name this box";
inline constexpr const char* kRenameMessage = "Group controls however you play.";
inline constexpr const char* kNameField = "name";
inline constexpr const char* kNameLabel = "Name";
inline constexpr const char* kSave = "Save";
inline constexpr const char* kCancel = "Cancel";
inline constexpr int kMaxNameLength = 80;
inline constexpr int kTitleStrip = 41;
}  // namespace boxes_text

// The name a rename keeps: trimmed, at most 80 characters; empty means "leave the name alone".
juce::String BoxNameFromInput(const juce::String& typed);

// The user's boxes of controls, laid over the perform area: each box is a framed panel with its
// own box-mode board. Keeps ids, names and places (as fractions of its size) in the boxes file;
// each box's board keeps its controls in a file beside it. Message thread only.
class PerformanceBoxes : public juce::Component {
 public:
  class Box : public juce::Component {
   public:
    // `readBoard` false: the board's content comes next from a layout, not from its file.
    Box(PerformanceBoxes& owner, int id, const juce::String& name, juce::Rectangle<float> fraction,
        const juce::File& boardFile, bool readBoard = true);
    ~Box() override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void ShowOptions();
    void Rename();
    // Applies a name typed into the rename dialog; true when the name changed.
    bool ApplyName(const juce::String& typed);
    void Remove();

    PerformanceBoxes& owner;
    int id;
    juce::String name;
    juce::Rectangle<float> fraction;
    PerformanceBoard board;
    juce::TextButton addControlButton{boxes_text::kAddControl};
    juce::TextButton optionsButton{boxes_text::kOptions};

   private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Box)
  };

  explicit PerformanceBoxes(const juce::File& file);
  ~PerformanceBoxes() override;

  Box* AddBox(const juce::String& name);
  void SetPatch(const dsp::Patch& next);
  void SetLayoutEditing(bool editing);
  bool ContainsControl(dsp::ControlId id) const;
  std::unique_ptr<juce::XmlElement> CaptureLayout() const;
  void RestoreLayout(const juce::XmlElement& element);
  void Save();
  Box* MakeBox(int id, const juce::String& name, juce::Rectangle<float> fraction,
               bool readBoard = true);
  bool hitTest(int x, int y) override;
  void resized() override;

  const std::vector<std::unique_ptr<Box>>& Boxes() const { return boxes; }
  int NextId() const { return nextId; }
  const juce::File& File() const { return boxesFile; }
  juce::File BoardFileFor(int id) const;

  std::function<void(dsp::ControlId, float)> onControlChange;
  std::function<void(dsp::ControlId, juce::Component*)> onControlEdit;
  std::function<void(dsp::ControlId)> onToggleLock;
  std::function<int(dsp::ControlId)> onMakeMacro;
  std::function<void(juce::Component*)> onBoxAdded;
  std::function<void()> onChanged;

 private:
  friend class Box;
  void RemoveBox(int id);

  juce::File boxesFile;
  dsp::Patch patch;
  std::vector<std::unique_ptr<Box>> boxes;
  int nextId = 1;
  bool layoutEditing = false;
  bool hasPatch = false;
  // The text last read or written; an unchanged save leaves the file alone, and a file of a
  // newer format is never replaced.
  std::string savedText;
  bool fileIsNewer = false;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PerformanceBoxes)
};

}  // namespace vantorel::desktop
