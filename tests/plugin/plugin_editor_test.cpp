/*
 * Tests the plugin editor against a hosted processor. The opening size comes from the stored
 * session, clamped to the resize limits. A slider drag in the inspector reaches the host as one
 * begin/end gesture and updates the hosted session at once, while the audio patch changes only on
 * the next processed block. Closing and reopening the editor restores its size and sound, and a
 * state the host restores while the editor is open appears on the window's next timer tick. The
 * fixture's helpers store sessions through the processor's state text and find which inspector
 * slot shows a control.
 */
#include "plugin/plugin_editor.h"

#include <gtest/gtest.h>

#include <memory>

#include "desktop/window/window_test_support.h"
#include "plugin/plugin_processor.h"
#include "plugin/session_text.h"

namespace vantorel::plugin {
namespace {

// What a host sees of one parameter: its gestures and value changes.
struct GestureRecorder : juce::AudioProcessorListener {
  // Only events for the watched index are counted, so other parameters touched by the same edit do
  // not inflate the counts.
  explicit GestureRecorder(int watched) : index(watched) {}
  int index;
  int begins = 0, values = 0, ends = 0;
  void audioProcessorParameterChanged(juce::AudioProcessor*, int i, float) override {
    if (i == index) ++values;
  }
  void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int i) override {
    if (i == index) ++begins;
  }
  void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int i) override {
    if (i == index) ++ends;
  }
  void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
};

class PluginEditorTest : public ::testing::Test {
 protected:
  std::unique_ptr<Editor> OpenEditor() {
    // Wrapping the editor in a unique_ptr destroys it at scope end, which the reopen tests rely on
    // to close the window.
    return std::unique_ptr<Editor>(dynamic_cast<Editor*>(host.processor->createEditor()));
  }
  void StoreSession(const Session& session) {
    const std::string text = SerializeSession(session);
    // The session goes in through setStateInformation, the same path a host uses to restore a
    // project.
    host.processor->setStateInformation(text.data(), static_cast<int>(text.size()));
  }
  int SlotOf(desktop::MainComponent& window, dsp::ControlId control) {
    for (int i = 0; i < desktop::kInspectorSlotCount; ++i)
      if (window.Slot(i).shown && window.Slot(i).control == control) return i;
    return -1;
  }

  // Declared before host, so JUCE is initialised before the processor is built and shut down after
  // it is destroyed, since members are destroyed in reverse order.
  juce::ScopedJuceInitialiser_GUI juce_;
  test::HostedProcessor host;
};

TEST(EditorOpeningSize, ClampsTheStoredSizeToTheResizeLimits) {
  struct Case {
    int width, height, openWidth, openHeight;
  };
  // The limits are 1280x800 to 2400x1600, so 3000x500 opens at 2400x800, zero opens at the
  // minimum, and -5x99999 opens at 1280x1600.
  const Case cases[] = {{3000, 500, 2400, 800},
                        {1280, 800, 1280, 800},
                        {1700, 1100, 1700, 1100},
                        {0, 0, 1280, 800},
                        {-5, 99999, 1280, 1600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(EditorOpeningSize(c.width, c.height),
              juce::Rectangle<int>(c.openWidth, c.openHeight));
  }
}

TEST_F(PluginEditorTest, OpensAtTheStoredSizeWithinItsLimits) {
  Session session = host.processor->GetHostedSnapshot().session;
  session.width = 3000;
  session.height = 500;
  StoreSession(session);
  auto editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->getWidth(), 2400);
  EXPECT_EQ(editor->getHeight(), 800);
  // The inner window fills the editor exactly.
  EXPECT_EQ(editor->Window().getBounds(), editor->getLocalBounds());
  EXPECT_TRUE(editor->isResizable());
  auto* limits = editor->getConstrainer();
  ASSERT_NE(limits, nullptr);
  EXPECT_EQ(limits->getMinimumWidth(), 1280);
  EXPECT_EQ(limits->getMinimumHeight(), 800);
  EXPECT_EQ(limits->getMaximumWidth(), 2400);
  EXPECT_EQ(limits->getMaximumHeight(), 1600);
}

// The knob-edit road end to end: a drag in the window is one host gesture, the processor holds
// the new value, and the audio thread plays it from the next block on.
TEST_F(PluginEditorTest, AKnobDragIsOneHostGestureAndSoundsOnTheNextBlock) {
  auto editor = OpenEditor();
  auto& window = editor->Window();
  window.ShowInspector(true);
  window.SetInspectorSurface(dsp::ControlSurface::Subtractive);
  const int slot = SlotOf(window, dsp::kControlCutoff);
  ASSERT_GE(slot, 0);
  auto& slider = window.Slot(slot).slider;
  ASSERT_FALSE(slider.getBounds().isEmpty());

  // One block runs first so the audio side holds the current patch before it is read as the
  // baseline.
  host.Block();
  const float before = host.processor->Audio().currentPatch.filter.cutoff;
  GestureRecorder recorder(dsp::kControlCutoff);
  host.processor->addListener(&recorder);
  test::DragSlider(slider, -20, 3);  // downwards: a darker sound
  host.processor->removeListener(&recorder);

  EXPECT_EQ(recorder.begins, 1);
  EXPECT_EQ(recorder.ends, 1);
  // A drag sends several value changes between a single begin and a single end.
  EXPECT_GE(recorder.values, 2);
  const float edited = window.Patch().filter.cutoff;
  EXPECT_LT(edited, before);
  EXPECT_NEAR(host.processor->GetHostedSnapshot().session.patch.filter.cutoff, edited, 0.5f);
  // The hosted session already holds the edit, but the audio patch keeps the old value until a
  // block runs.
  EXPECT_NEAR(host.processor->Audio().currentPatch.filter.cutoff, before, 0.5f);
  host.Block();
  EXPECT_NEAR(host.processor->Audio().currentPatch.filter.cutoff, edited, 0.5f);

  // The drag is one undo step once the mouse is up.
  test::PumpMessages(30);
  // The history starts with one entry, and the drag adds a second.
  EXPECT_EQ(window.Session().undo.entries.size(), 2u);
  EXPECT_EQ(window.Session().undo.entries.back().label, "Sound edit");
}

TEST_F(PluginEditorTest, ClosingAndReopeningKeepsTheSoundAndTheWindowState) {
  float edited = 0.0f;
  {
    auto editor = OpenEditor();
    auto& window = editor->Window();
    window.SetInspectorSurface(dsp::ControlSurface::Subtractive);
    const int slot = SlotOf(window, dsp::kControlCutoff);
    ASSERT_GE(slot, 0);
    // sendNotificationSync runs the slider's change handler immediately, so the patch updates
    // without pumping messages.
    window.Slot(slot).slider.setValue(1234.0, juce::sendNotificationSync);
    edited = window.Patch().filter.cutoff;
    // This size is stored with the session and read back by each later open.
    editor->setSize(1600, 1000);
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto editor = OpenEditor();
    EXPECT_EQ(editor->getWidth(), 1600);
    EXPECT_EQ(editor->getHeight(), 1000);
    EXPECT_NEAR(editor->Window().Patch().filter.cutoff, edited, 0.5f);
    EXPECT_EQ(editor->Window().PatchName(), "CUSTOM / HYBRID");
    // Blocks run between opens so a reopen cannot be checked against an audio side that has not
    // yet taken the edit.
    host.Block(60);
  }
  EXPECT_NEAR(host.processor->Audio().currentPatch.filter.cutoff, edited, 0.5f);
}

TEST_F(PluginEditorTest, AProjectRestoredWhileOpenShowsOnTheNextTick) {
  auto editor = OpenEditor();
  auto& window = editor->Window();
  Session restored = host.processor->GetHostedSnapshot().session;
  restored.name = "PROJECT SOUND";
  restored.patch.filter.cutoff = 555.0f;
  restored.keyboardShown = true;
  StoreSession(restored);
  // The timer callback is called directly rather than waited for, so the check does not depend on
  // message timing.
  window.timerCallback();
  EXPECT_EQ(window.PatchName(), "PROJECT SOUND");
  EXPECT_NEAR(window.Patch().filter.cutoff, 555.0f, 0.5f);
  // A restored project starts the undo history over.
  EXPECT_EQ(window.Session().undo.entries.size(), 1u);
  // Closing the editor must not write its view back over the restored session, which the checks
  // below confirm.
  editor.reset();
  const auto session = host.processor->GetHostedSnapshot().session;
  EXPECT_EQ(session.name, "PROJECT SOUND");
  EXPECT_TRUE(session.keyboardShown);
  EXPECT_NEAR(session.patch.filter.cutoff, 555.0f, 0.5f);
}

}  // namespace
}  // namespace vantorel::plugin
