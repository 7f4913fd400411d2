/*
 * Checks the classic subtractive panel in three ways: pure helpers that map a patch to combo items
 * or a layout, the view driven through a fixture, and one hosted sound test. Each fixture test
 * feeds the view a patch with SetPatch or ObservePatch, acts on it with synthetic clicks, combo
 * choices or mouse presses, and reads back what onChange and onControlMenu recorded. The recurring
 * rule is that only user actions emit edits; loading or observing a patch never does. The
 * patch-bay tests arm a source jack on the cables component, then click a destination to create,
 * bypass or re-enable one modulation route.
 */
#include "desktop/panels/classic_view.h"

#include <gtest/gtest.h>

#include <vector>

#include "desktop/foundation/panel_actions.h"
#include "desktop/foundation/workbench_source_tables.h"
#include "desktop/synthetic_events.h"
#include "desktop/window/window_test_support.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"
#include "dsp/random_locks.h"

namespace vantorel::desktop {
namespace {

// Writes the four arguments to controls 2, 3, 4 and 5 in that order on a default patch; every
// other control keeps its Patch default.
dsp::Patch Oscillators(float sine, float saw, float square, float triangle) {
  dsp::Patch patch;
  dsp::WriteControl(patch, dsp::ControlId{2}, sine);
  dsp::WriteControl(patch, dsp::ControlId{3}, saw);
  dsp::WriteControl(patch, dsp::ControlId{4}, square);
  dsp::WriteControl(patch, dsp::ControlId{5}, triangle);
  return patch;
}

// The 1200 by 800 size gives every section non-zero bounds, so the layout, visibility and click
// tests have real geometry to work with.
class ClassicTest : public ::testing::Test {
 protected:
  ClassicTest() {
    view.setSize(1200, 800);
    // Each callback only appends, so edits.size() counts emitted edits and an empty vector proves
    // that an action wrote nothing.
    view.onChange = [this](const dsp::Patch& p) { edits.push_back(p); };
    view.onControlMenu = [this](dsp::ControlId id, juce::Component*) { menus.push_back(id); };
  }
  // sendNotificationSync runs the combo's change handler before this returns, so the test can
  // check edits right after the call.
  void Choose(juce::ComboBox& box, int item) {
    box.setSelectedId(item, juce::sendNotificationSync);
  }
  // Toggles only when the bay is closed, so calling it again leaves the bay open instead of
  // closing it.
  void OpenBay() {
    if (!view.PatchBayOpen()) synthetic::Click(view.patchBayToggle);
  }
  // Sends a lone mouseDown, with no mouseUp, straight to the cables component at a point in its
  // local space; popup switches from the left button to the right.
  void ClickAt(juce::Point<float> at, bool popup = false) {
    const auto mods = popup ? juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)
                            : juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    view.cables.mouseDown(synthetic::MouseAt(view.cables, at, mods));
  }
  // Jack and Destination press at the positions the cables component itself reports, so the tests
  // follow its layout instead of fixed pixels.
  void Jack(int source) { ClickAt(view.cables.Source(source)); }
  void Destination(int destination, bool popup = false) {
    ClickAt(view.cables.Destination(destination), popup);
  }

  // Members are built in declaration order, so the GUI initialiser exists before the view and
  // outlives it.
  juce::ScopedJuceInitialiser_GUI gui;
  ClassicView view;
  std::vector<dsp::Patch> edits;
  std::vector<dsp::ControlId> menus;
};

// A single pure wave picks items 1 to 4 (saw 1, square 2, triangle 3, sine 4); a mixture such as
// 0.08/0.86/0.06, or all four at zero, falls to item 5.
TEST(ClassicRules, ComboItemsAPatchShows) {
  struct Osc1 {
    dsp::Patch patch;
    int item;
  };
  const Osc1 osc1[] = {{Oscillators(0, 1, 0, 0), 1},
                       {Oscillators(0, 0, 1, 0), 2},
                       {Oscillators(0, 0, 0, 1), 3},
                       {Oscillators(1, 0, 0, 0), 4},
                       {Oscillators(0.08f, 0.86f, 0.06f, 0), 5},
                       {Oscillators(0, 0, 0, 0), 5}};
  for (const Osc1& c : osc1) EXPECT_EQ(ClassicOsc1Item(c.patch), c.item);

  // A waveform byte past the four waves shows the first item instead of an empty box.
  for (const auto& [byte, item] :
       std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {200, 1}}) {
    dsp::Patch patch;
    // The cast stores raw values, including 4 and 200, which name none of the four waves; the
    // table expects these to show item 1.
    patch.classic.osc2_wave = static_cast<dsp::ClassicWave>(byte);
    EXPECT_EQ(ClassicOsc2Item(patch), item) << byte;
  }

  struct Filter {
    dsp::FilterModel model;
    int mode;
    int item;
  };
  // State-variable modes 0 to 3 show as items 1 to 4, mode 9 falls back to item 1, and the ladder
  // case with mode 2 shows item 5.
  const Filter filters[] = {{dsp::FilterModel::StateVariable, 0, 1},
                            {dsp::FilterModel::StateVariable, 3, 4},
                            {dsp::FilterModel::StateVariable, 9, 1},
                            {dsp::FilterModel::Ladder, 2, 5}};
  for (const Filter& f : filters) {
    dsp::Patch patch;
    patch.mix.engine[0].filter_model = f.model;
    patch.mix.engine[0].filter_mode = static_cast<dsp::FilterMode>(f.mode);
    EXPECT_EQ(ClassicFilterItem(patch), f.item);
  }
}

// The out-of-range wave 6 still selects item 1, whose text is SAW, and selecting it while loading
// the patch emits no edit.
TEST_F(ClassicTest, AnOutOfRangeSecondWaveShowsItsFirstItem) {
  dsp::Patch patch;
  patch.classic.osc2_wave = static_cast<dsp::ClassicWave>(6);
  view.SetPatch(patch);
  EXPECT_EQ(view.osc2Wave.getSelectedId(), 1);
  EXPECT_EQ(view.osc2Wave.getText(), "SAW");
  EXPECT_TRUE(edits.empty());
}

// Starts from the 0.08/0.86/0.06 blend, which the OSC 1 box shows as item 5, with noise at 0.3 and
// the filter switched off.
TEST_F(ClassicTest, WaveAndFilterChoicesWriteThePatch) {
  dsp::Patch patch = Oscillators(0.08f, 0.86f, 0.06f, 0.0f);
  dsp::WriteControl(patch, dsp::ControlId{6}, 0.3f);  // noise
  patch.mix.engine[0].filter_enabled = false;
  view.SetPatch(patch);
  EXPECT_EQ(view.osc1Wave.getText(), "BLEND / EXISTING");
  // Choosing the blend item that is already shown produces no edit.
  Choose(view.osc1Wave, 5);
  EXPECT_TRUE(edits.empty());

  // Choosing sine writes a pure wave: control 2 becomes 1 and controls 3, 4 and 5 become 0, while
  // the noise control 6 keeps its 0.3.
  Choose(view.osc1Wave, 4);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(dsp::ReadControl(edits[0], dsp::ControlId{2}), 1.0f);
  for (const int id : {3, 4, 5})
    EXPECT_EQ(dsp::ReadControl(edits[0], dsp::ControlId{static_cast<std::uint16_t>(id)}), 0.0f);
  EXPECT_FLOAT_EQ(dsp::ReadControl(edits[0], dsp::ControlId{6}), 0.3f);

  // Filter item 4 selects the state-variable notch and also switches the disabled filter back on.
  Choose(view.filterType, 4);
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[1].mix.engine[0].filter_model, dsp::FilterModel::StateVariable);
  EXPECT_EQ(edits[1].mix.engine[0].filter_mode, dsp::FilterMode::Notch);
  EXPECT_TRUE(edits[1].mix.engine[0].filter_enabled);

  Choose(view.osc2Wave, 3);
  EXPECT_EQ(edits.back().classic.osc2_wave, dsp::ClassicWave::Triangle);
  // The view's own copy equals its last edit, so each edit builds on the one before it rather than
  // on the patch that was loaded.
  EXPECT_EQ(view.PatchCopy(), edits.back());
}

// Starts from an FM patch with a tempo of 97, an enabled rhythm module and an enabled route 3, and
// expects one INIT edit that switches to subtractive with a ladder filter.
TEST_F(ClassicTest, InitClassicKeepsThePerformanceAndStartsALadderSaw) {
  dsp::Patch patch;
  patch.architecture = dsp::Architecture::Fm;
  patch.performance.bpm = 97.0f;
  patch.rhythm.modules[0].enabled = true;
  patch.mod.route[3].enabled = true;
  patch.mod.route[3].destination = dsp::ControlId{9};
  dsp::SanitizePatch(patch);
  view.SetPatch(patch);
  synthetic::Click(view.init);
  ASSERT_EQ(edits.size(), 1u);
  const dsp::Patch& made = edits[0];
  EXPECT_EQ(made.architecture, dsp::Architecture::Subtractive);
  EXPECT_EQ(made.mix.engine[0].filter_model, dsp::FilterModel::Ladder);
  struct Value {
    int id;
    float value;
  };
  const Value values[] = {{3, 1.0f},   {2, 0.0f},     {4, 0.0f},     {158, 0.6f}, {161, 0.4f},
                          {163, 7.0f}, {9, 24000.0f}, {89, 1800.0f}, {90, 0.22f}, {95, 0.4f}};
  // The values are compared within 1e-3, and a failure prints the control id.
  for (const Value& v : values)
    EXPECT_NEAR(dsp::ReadControl(made, dsp::ControlId{static_cast<std::uint16_t>(v.id)}), v.value,
                1e-3f)
        << v.id;
  // Performance and rhythm come through unchanged, while every modulation route ends up disabled.
  EXPECT_EQ(made.performance, patch.performance);
  EXPECT_EQ(made.rhythm, patch.rhythm);
  for (const dsp::ModRoute& route : made.mod.route) EXPECT_FALSE(route.enabled);
  EXPECT_EQ(view.status.getText(), kClassicPresentStatus);
}

TEST_F(ClassicTest, StatusLocksAndObservedPatches) {
  dsp::Patch patch;
  patch.architecture = dsp::Architecture::Hybrid;
  // A hybrid patch whose first layer weight is only 0.00001 still reads as absent in the status
  // line.
  dsp::WriteControl(patch, performance::kLayerWeights[0], 0.00001f);
  view.SetPatch(patch);
  EXPECT_EQ(view.status.getText(), kClassicAbsentStatus);

  dsp::Patch locked;
  // A random lock on control 89 adds " / LOCK" to the caption of controls[8], and loading a
  // default patch removes it again.
  locked.lock.control[89] = true;
  view.SetPatch(locked);
  EXPECT_EQ(view.controls[8].caption.getText(), "CUTOFF / LOCK");
  view.SetPatch(dsp::Patch{});
  EXPECT_EQ(view.controls[8].caption.getText(), "CUTOFF");

  // ObservePatch hands the patch to the filter editor's drawing, but it leaves the slider and the
  // recorded edits untouched.
  const double before = view.controls[8].slider.getValue();
  dsp::Patch observed;
  dsp::WriteControl(observed, dsp::ControlId{89}, 300.0f);
  view.ObservePatch(observed);
  EXPECT_EQ(view.controls[8].slider.getValue(), before);
  EXPECT_FLOAT_EQ(dsp::ReadControl(view.filterEditor.patch, dsp::ControlId{89}), 300.0f);
  EXPECT_TRUE(edits.empty());
}

TEST_F(ClassicTest, TheVisualEditorsShapeTheSubtractiveFilterAndEnvelopes) {
  EXPECT_EQ(view.filterEditor.area, static_cast<int>(VisualArea::Filter));
  EXPECT_EQ(view.envelopeEditor.area, static_cast<int>(VisualArea::Shape));
  EXPECT_EQ(view.filterEditor.accent, visual::Colour(4));
  EXPECT_EQ(view.envelopeEditor.accent, visual::Colour(2));
  // Both sit inside their sections: the filter editor in VCF, the envelopes across ENVELOPES.
  const ClassicLayout layout = LayoutClassicView(view.getWidth(), view.getHeight(), false);
  // The editors are placed inside layout sections 2 and 3, and the envelope editor is 24 pixels
  // narrower than its section.
  EXPECT_TRUE(layout.sections[2].contains(view.filterEditor.getBounds()));
  EXPECT_TRUE(layout.sections[3].contains(view.envelopeEditor.getBounds()));
  EXPECT_EQ(view.envelopeEditor.getWidth(), layout.sections[3].getWidth() - 24);

  dsp::Patch patch = dsp::Patch{};
  patch.mix.engine[0].filter_enabled = false;
  view.SetPatch(patch);
  const juce::Rectangle<float> plot = view.filterEditor.Plot(false);
  // With the filter off, a press at the plot's top-left corner yields one edit that turns the
  // filter on and sets control 89 to 20.
  view.filterEditor.mouseDown(synthetic::MouseAt(view.filterEditor, plot.getTopLeft()));
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_TRUE(edits[0].mix.engine[0].filter_enabled);
  EXPECT_FLOAT_EQ(dsp::ReadControl(edits[0], dsp::ControlId{89}), 20.0f);
  // The view adopts the edit at once: the CUTOFF slider follows.
  EXPECT_FLOAT_EQ(static_cast<float>(view.controls[8].slider.getValue()), 20.0f);

  // A left press at the amplitude plot's top-left writes 0.0001 to control 85; a right press at
  // the same spot asks for control 85's menu instead.
  const juce::Rectangle<float> amp = view.envelopeEditor.Plot(false);
  view.envelopeEditor.mouseDown(synthetic::MouseAt(view.envelopeEditor, amp.getTopLeft()));
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_FLOAT_EQ(dsp::ReadControl(edits[1], dsp::ControlId{85}), 0.0001f);
  view.envelopeEditor.mouseDown(synthetic::MouseAt(view.envelopeEditor, amp.getTopLeft(),
                                                   juce::ModifierKeys::rightButtonModifier));
  EXPECT_EQ(menus, std::vector<dsp::ControlId>{dsp::ControlId{85}});
}

// The top row follows the content height: 392 gives 220, 400 gives 224, 600 gives 300, and at 100
// it takes all 100.
TEST(ClassicLayoutRules, TopRowAndPatchBay) {
  // The content height is the view height less 36 (header), 12, 20 (status) and 6.
  for (const auto& [content, row] :
       std::vector<std::pair<int, int>>{{392, 220}, {400, 224}, {600, 300}, {100, 100}}) {
    // Adds the 74 pixels of header, gaps and status back on, so the content height is exactly the
    // first value of each pair.
    EXPECT_EQ(LayoutClassicView(1000, content + 74, false).top_row, row) << content;
  }
  // With the bay closed, the envelope section spans the full width and the bay section is empty.
  const ClassicLayout closed = LayoutClassicView(1000, 700, false);
  EXPECT_EQ(closed.sections[3].getWidth(), 1000);
  EXPECT_TRUE(closed.sections[4].isEmpty());
  const ClassicLayout open = LayoutClassicView(1000, 700, true);
  // With the bay open at width 1000, envelopes and bay split evenly: 494 + 12 + 494, so the bay
  // starts at 506.
  EXPECT_EQ(open.sections[3].getWidth(), 494);
  EXPECT_EQ(open.sections[4].getX(), 506);
  // The three top sections plus two 12-pixel gaps add up to the full width of 1000.
  EXPECT_EQ(
      open.sections[0].getWidth() + open.sections[1].getWidth() + open.sections[2].getWidth() + 24,
      1000);
  // Sweeps sizes from 0 up in steps of 97 and 89 and requires every non-empty section to stay
  // inside the view, including at degenerate sizes.
  for (int w = 0; w <= 2400; w += 97)
    for (int h = 0; h <= 1600; h += 89)
      for (const auto& section : LayoutClassicView(w, h, true).sections)
        if (!section.isEmpty()) {
          EXPECT_TRUE(juce::Rectangle<int>(0, 0, w, h).contains(section)) << w << "x" << h;
        }
}

// The LFO controls and the cables stay hidden until the bay opens, and the open toggle is labelled
// "PATCH BAY -".
TEST_F(ClassicTest, TheBaysToggleShowsTheLfoControls) {
  EXPECT_FALSE(view.controls[12].slider.isVisible());
  EXPECT_FALSE(view.cables.isVisible());
  OpenBay();
  EXPECT_EQ(view.patchBayToggle.getButtonText(), "PATCH BAY -");
  EXPECT_TRUE(view.controls[13].slider.isVisible());
  EXPECT_TRUE(view.cables.isVisible());
  EXPECT_GT(view.cables.getWidth(), 100);
}

TEST_F(ClassicTest, EachSectionsLockProtectsItsOwnControls) {
  // Each round reloads a default patch and clears edits, so a lock from the previous section
  // cannot leak into the checks.
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    view.SetPatch(dsp::Patch{});
    edits.clear();
    EXPECT_EQ(view.strips[k].getComponentID(),
              "classic-panel-" + juce::String(static_cast<int>(k)) + "-actions");
    EXPECT_TRUE(view.strips[k].isVisible());
    EXPECT_TRUE(view.getLocalBounds().contains(view.strips[k].getBounds()));
    // LockButton returns a const reference, so the const_cast is needed to click it.
    synthetic::Click(const_cast<juce::TextButton&>(view.strips[k].LockButton()));
    ASSERT_EQ(edits.size(), 1u);
    // Locking section k locks all of its controls and none of the next section's, which wraps from
    // section 3 back to 0.
    for (const dsp::ControlId id : ClassicStripControls(k))
      EXPECT_TRUE(dsp::IsRandomLocked(edits[0], id)) << static_cast<int>(id);
    for (const dsp::ControlId id : ClassicStripControls((k + 1) % 4))
      EXPECT_FALSE(dsp::IsRandomLocked(edits[0], id)) << static_cast<int>(id);
    EXPECT_EQ(view.strips[k].LockButton().getButtonText(), panel_actions_text::kLocked);
  }
  // The section's strip leaves its combo box room on the header's right.
  EXPECT_LE(view.osc1Wave.getRight(), view.strips[0].getX());
}

// The fifth strip appears only with the bay open, and its lock sets the panel lock for the
// Modulation panel.
TEST_F(ClassicTest, ThePatchBaysLockProtectsTheModulationPanel) {
  const auto index = static_cast<std::size_t>(dsp::RandomPanel::Modulation);
  EXPECT_FALSE(view.strips[4].isVisible());
  OpenBay();
  ASSERT_TRUE(view.strips[4].isVisible());
  EXPECT_GT(view.strips[4].getWidth(), 0);
  synthetic::Click(const_cast<juce::TextButton&>(view.strips[4].LockButton()));
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_TRUE(edits[0].lock.panel[index]);
  EXPECT_TRUE(view.PatchCopy().lock.panel[index]);
}

TEST_F(ClassicTest, PatchBayCreatesBypassesAndReenablesACable) {
  dsp::Patch patch;
  // The locked but empty route 0 cannot be used, so a new cable has to land in route 1.
  patch.mod.route[0].random_locked = true;  // a locked empty slot is skipped
  view.SetPatch(patch);
  OpenBay();
  // Pressing the same jack twice arms source 0 and then disarms it, where -1 means that no source
  // is armed.
  Jack(0);
  EXPECT_EQ(view.cables.armed, 0);
  Jack(0);
  EXPECT_EQ(view.cables.armed, -1);

  struct Step {
    bool enabled;
    std::size_t cables;
  };
  // Three identical connections first create the route, then bypass it and then re-enable it, and
  // the cable count follows as 1, 0, 1.
  const Step steps[] = {{true, 1}, {false, 0}, {true, 1}};
  for (const Step& step : steps) {
    Jack(0);
    Destination(3);
    EXPECT_EQ(view.cables.armed, -1);
    const dsp::ModRoute& route = view.PatchCopy().mod.route[1];
    EXPECT_EQ(route.enabled, step.enabled);
    EXPECT_EQ(route.source, dsp::ModSourceKind::Lfo1);
    EXPECT_EQ(route.destination, dsp::ControlId{89});
    // A new route targets control 89 from LFO 1 with a depth of 0.25.
    EXPECT_FLOAT_EQ(route.depth, 0.25f);
    EXPECT_EQ(view.cables.Shown().size(), step.cables);
    EXPECT_FALSE(view.PatchCopy().mod.route[2].Assigned());  // never duplicated
  }
  // One edit for each of the three connections; arming and disarming emit none.
  EXPECT_EQ(edits.size(), 3u);
}

TEST_F(ClassicTest, PatchBayMenusAndClicksOnEmptySpace) {
  dsp::Patch patch;
  patch.mod.route[5].enabled = true;
  patch.mod.route[5].source = dsp::ModSourceKind::Velocity;
  patch.mod.route[5].destination = dsp::ControlId{73};
  view.SetPatch(patch);
  OpenBay();
  Jack(3);
  // A pop-up press on a destination asks for the menu of that control (90) and leaves source 3
  // armed.
  Destination(4, true);  // a right-click on RES
  EXPECT_EQ(menus, std::vector<dsp::ControlId>{dsp::ControlId{90}});
  EXPECT_EQ(view.cables.armed, 3);
  // A ctrl-click is a pop-up click as well: it patches nothing either.
  const std::size_t edited = edits.size();
  view.cables.mouseDown(synthetic::MouseAt(
      view.cables, view.cables.Destination(4),
      juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
  EXPECT_EQ(menus, (std::vector<dsp::ControlId>{dsp::ControlId{90}, dsp::ControlId{90}}));
  EXPECT_EQ(view.cables.armed, 3);
  EXPECT_EQ(edits.size(), edited);

  // A click near the cable's middle asks for its target's actions and keeps the armed source.
  juce::Path cable = view.cables.Cable(3, 5);
  const auto middle = cable.getPointAlongPath(cable.getLength() / 2.0f);
  ClickAt(middle.translated(5.0f, 0.0f));
  EXPECT_EQ(menus.back(), dsp::ControlId{73});
  EXPECT_EQ(view.cables.armed, 3);
  // Far from every jack and cable: disarm.
  ClickAt({2.0f, static_cast<float>(view.cables.getHeight()) / 2.0f});
  EXPECT_EQ(view.cables.armed, -1);
  // Without an armed source a destination click opens its actions.
  Destination(0);
  EXPECT_EQ(menus.back(), dsp::ControlId{159});
  EXPECT_TRUE(edits.empty());
}

// Every route is locked, so no slot is free; the connection still emits one edit, with the routes
// unchanged and all disabled.
TEST_F(ClassicTest, AFullMatrixStillSubmitsUnchangedRoutes) {
  dsp::Patch patch;
  for (auto& route : patch.mod.route) route.random_locked = true;
  view.SetPatch(patch);
  OpenBay();
  Jack(1);
  Destination(2);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].mod.route, view.PatchCopy().mod.route);
  for (const auto& route : edits[0].mod.route) EXPECT_FALSE(route.enabled);
}

TEST(ClassicSound, DraggingTheCutoffThroughTheViewDarkensTheSound) {
  juce::ScopedJuceInitialiser_GUI gui;
  test::HostedProcessor host;
  // Publish returns whether the host took the patch, and onChange expects true for every edit.
  const auto publish = [&host](const dsp::Patch& patch) { return host.Publish(patch); };
  // The energy above the first harmonic: the difference between neighbouring samples.
  const auto brightness = [&host] {
    double edge = 0.0;
    host.HoldNote(48, 24, 12, 300, [&edge](const juce::AudioBuffer<float>& buffer) {
      const float* s = buffer.getReadPointer(0);
      // Steps are summed within each buffer only; the first sample of a buffer is not compared
      // with the last sample of the one before.
      for (int i = 1; i < buffer.getNumSamples(); ++i) edge += std::abs(s[i] - s[i - 1]);
    });
    return edge;
  };

  ClassicView view;
  view.setSize(1200, 800);
  view.onChange = [&](const dsp::Patch& edited) { EXPECT_TRUE(publish(edited)); };
  // Starts from the host's current session patch so that INIT publishes a full patch derived from
  // it.
  view.SetPatch(host.processor->GetHostedSnapshot().session.patch);
  synthetic::Click(view.init);
  const double open = brightness();
  ASSERT_GT(open, 0.0);

  juce::Slider& cutoff = view.controls[8].slider;
  ASSERT_GT(cutoff.getWidth(), 0);
  // Drags the cutoff slider 300 pixels to the left, and expects control 89 to end below 100 and
  // the summed steps to fall below half.
  test::DragSliderBy(cutoff, {-300.0f, 0.0f}, 8);
  EXPECT_LT(dsp::ReadControl(view.PatchCopy(), dsp::ControlId{89}), 100.0f);
  EXPECT_LT(brightness(), open * 0.5);
}

}  // namespace
}  // namespace vantorel::desktop
