/*
 * BoardTest gives each test a fresh folder, hands it to the preferences override and deletes it
 * afterwards, and the free helpers read a board's pinned controls by id.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "desktop/board/performance_board.h"
#include "desktop/foundation/control_test_support.h"
#include "desktop/foundation/preferences_directory.h"
#include "dsp/patch.h"

// Shared pieces of the control board tests: a temporary preferences folder, files written into
// it, and boards built on them.
namespace vantorel::desktop::board_test {

inline dsp::ControlId Id(int c) {
  return static_cast<dsp::ControlId>(c);
}

using control_test::SanitizedPatch;

// Lists ids in the order Controls() holds them.
inline std::vector<int> Ids(const PerformanceBoard& board) {
  std::vector<int> ids;
  for (const auto& c : board.Controls()) ids.push_back(c->tile.id);
  return ids;
}

// A pinned control as the board holds it (the tests read its components' live state).
inline PerformanceBoard::Control& ControlOf(const PerformanceBoard& board, int id) {
  for (const auto& c : board.Controls())
    if (c->tile.id == id) return *c;
  // Throws, so a missing pin fails the test with the id in the message.
  throw std::runtime_error("control not pinned: " + std::to_string(id));
}

// Reports only the component's own click flag, ignoring the children flag.
inline bool TakesClicks(juce::Component& component) {
  bool self = false, children = false;
  component.getInterceptsMouseClicks(self, children);
  return self;
}

class BoardTest : public ::testing::Test {
 protected:
  // Members start in declaration order, so JUCE's GUI is initialised first and createDirectory
  // turns the temporary path into a folder before the override receives it, with created_ keeping
  // the result.
  BoardTest()
      : folder_(juce::File::createTempFile("vantorel-board")),
        created_(folder_.createDirectory().wasOk()),
        preferences_(folder_) {}
  ~BoardTest() override { folder_.deleteRecursively(); }

  juce::File MainFile() const { return PerformanceBoard::Preferences(); }
  juce::File Sibling(const char* name) const { return folder_.getChildFile(name); }
  void Write(const juce::File& file, const std::string& text) const {
    ASSERT_TRUE(file.replaceWithText(juce::String::fromUTF8(text.c_str()), false, false, "\n"));
  }
  std::string Read(const juce::File& file) const { return file.loadFileAsString().toStdString(); }

  std::unique_ptr<PerformanceBoard> MainBoard() const {
    // An empty file with a false flag makes the main board, whose file Preferences() names.
    // BoxBoard instead passes a file inside the folder and true.
    return std::make_unique<PerformanceBoard>(juce::File(), false, false, -1);
  }
  std::unique_ptr<PerformanceBoard> BoxBoard(const juce::String& name = "box.txt") const {
    return std::make_unique<PerformanceBoard>(folder_.getChildFile(name), true, false, -1);
  }

  juce::ScopedJuceInitialiser_GUI juce_;
  juce::File folder_;
  bool created_;
  ScopedPreferencesDirectoryOverride preferences_;
};

}  // namespace vantorel::desktop::board_test
