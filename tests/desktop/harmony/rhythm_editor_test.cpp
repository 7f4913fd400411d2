/*
 * Exercises RhythmEditor through its own buttons, boxes and sliders and through the step grid's
 * mouse handlers, reading each edit back from the last patch handed to onChange. The fixture gives
 * the editor a 900x640 size and turns grid columns and the dot row into pixel positions, so drags
 * address steps the way a pointer would. Separate tests pin the layout functions and HitStep with
 * worked sizes. A final test renders audio through the host to show that the steps drawn as rests
 * really go quiet.
 */
#include "desktop/harmony/rhythm_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "desktop/foundation/control_test_support.h"
#include "desktop/host/vantorel_audio.h"
#include "desktop/synthetic_events.h"
#include "dsp/control_catalogue.h"
#include "dsp/patch_sanitize.h"
#include "dsp/rhythm_rules.h"
#include "dsp/tempo_sync.h"

namespace vantorel::desktop {
namespace {

namespace text = rhythm_editor_text;

class RhythmEditorTest : public control_test::ComponentTest {
 protected:
  // Every onChange counts one edit and keeps the patch, so tests compare changes before and after
  // an action and read reported for its result.
  void SetUp() override {
    editor.setSize(900, 640);
    editor.onChange = [this](const dsp::Patch& p) {
      ++changes;
      reported = p;
    };
  }

  // A patch with count modules added one after another and then sanitized, as the editor would
  // receive it.
  dsp::Patch WithModules(int count) {
    dsp::Patch patch;
    for (int i = 0; i < count; ++i) dsp::AddRhythmModule(patch.rhythm, true);
    dsp::SanitizePatch(patch);
    return patch;
  }

  // A drag over the grid in grid pixels, as the mouse would deliver it.
  void Drag(std::vector<juce::Point<float>> points, juce::ModifierKeys mods) {
    auto& grid = *editor.stepGrid;
    // The press lands on the first point, each later point arrives as a drag, and the release
    // repeats the last point. A single point is therefore just a press and a release in place.
    grid.mouseDown(synthetic::MouseAt(grid, points.front(), mods));
    for (std::size_t i = 1; i < points.size(); ++i)
      grid.mouseDrag(synthetic::MouseAt(grid, points[i], mods));
    grid.mouseUp(synthetic::MouseAt(grid, points.back(), mods));
  }
  // Centre of one of 16 equal columns at the grid's current width. At 800 px wide, column 0 is at
  // x = 25 and column 15 at x = 775.
  float Column(int column) const {
    return (static_cast<float>(column) + 0.5f) * static_cast<float>(editor.stepGrid->getWidth()) /
           16.0f;
  }
  // 20 px above the grid's bottom edge, which the HitStep cases below place in the dot row.
  float DotRow() const { return static_cast<float>(editor.stepGrid->getHeight() - 20); }

  RhythmEditor editor;
  int changes = 0;
  dsp::Patch reported;
};

TEST_F(RhythmEditorTest, AnEmptyPatchOffersOnlyAddingAModule) {
  editor.SetPatch(WithModules(0));
  // With no module present, nothing is selected (-1) and every per-module control is disabled.
  EXPECT_EQ(editor.selected, -1);
  EXPECT_EQ(editor.hintLabel.getText(), text::kHintEmpty);
  EXPECT_FALSE(editor.rateBox.isEnabled());
  EXPECT_FALSE(editor.stepGrid->isEnabled());
  EXPECT_FALSE(editor.removeButton.isEnabled());
  EXPECT_FALSE(editor.values[1].slider.isEnabled());
  EXPECT_EQ(editor.freeButton.getButtonText(), text::kFree);
  EXPECT_TRUE(editor.addButton.isEnabled());
  // Adding a module reports one edit and selects the new module.
  editor.addButton.onClick();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(editor.selected, 0);
  EXPECT_TRUE(reported.rhythm.modules[0].present);
  EXPECT_TRUE(reported.rhythm.modules[0].notes);
  EXPECT_EQ(editor.hintLabel.getText(), text::kHintModule);
  EXPECT_EQ(editor.moduleBox.getText(), ModuleCaption(reported.rhythm.modules[0]));
}

TEST_F(RhythmEditorTest, DuplicateCopiesEverythingButTheIdAndRemoveSelectsNone) {
  auto patch = WithModules(2);
  auto& first = patch.rhythm.modules[0];
  first.length = 20;
  first.step[3] = {false, 0.25f};
  first.route[1] = {true, dsp::ControlId{5}, dsp::RhythmRouteMode::Add, -0.3f};
  editor.SetPatch(patch);
  editor.Select(0);
  editor.duplicateButton.onClick();
  // The copy takes slot 2, the first one after the two existing modules.
  ASSERT_EQ(editor.selected, 2);
  const auto& copy = reported.rhythm.modules[2];
  EXPECT_EQ(copy.length, 20);
  EXPECT_EQ(copy.step[3], first.step[3]);
  EXPECT_EQ(copy.route[1], first.route[1]);
  EXPECT_NE(copy.id, first.id);
  EXPECT_NE(copy.id, reported.rhythm.modules[1].id);

  editor.removeButton.onClick();
  EXPECT_EQ(editor.selected, -1);
  EXPECT_FALSE(reported.rhythm.modules[2].present);
  // The removed slot is reset to exactly RemovedModule(), not just marked absent.
  EXPECT_EQ(reported.rhythm.modules[2], RemovedModule());
  EXPECT_TRUE(reported.rhythm.modules[0].present);
  // A new patch without the selection picks the lowest present module.
  editor.SetPatch(reported);
  EXPECT_EQ(editor.selected, 0);
}

TEST_F(RhythmEditorTest, ThirtyTwoModulesDisableAdding) {
  editor.SetPatch(WithModules(32));
  EXPECT_FALSE(editor.addButton.isEnabled());
  EXPECT_FALSE(editor.duplicateButton.isEnabled());
  // Calling Add directly while full reports nothing, so the limit is enforced beyond the disabled
  // button.
  editor.Add(false);
  EXPECT_EQ(changes, 0);
}

TEST_F(RhythmEditorTest, SyncEnablesControlsByTheSelectedModule) {
  struct Case {
    const char* what;
    std::function<void(dsp::RhythmModule&)> shape;
    bool present;
    bool direction, octaves, smoothing, convert, routeMode;
  };
  // Each case shapes module 0 before sanitizing. Changing smoothing to tempo-synced turns off only
  // the smoothing slider. Chord repeat turns off only Convert. A control-only module loses
  // direction, octaves and Convert. The route's mode and depth come on only when that route is
  // enabled.
  const Case cases[] = {
      {"no module", [](dsp::RhythmModule&) {}, false, false, false, false, false, false},
      {"a note module", [](dsp::RhythmModule&) {}, true, true, true, true, true, false},
      {"control only", [](dsp::RhythmModule& m) { m.notes = false; }, true, false, false, true,
       false, false},
      {"tempo-synced smoothing", [](dsp::RhythmModule& m) { m.smooth_division = 4; }, true, true,
       true, false, true, false},
      {"chord repeat",
       [](dsp::RhythmModule& m) { m.note_direction = dsp::NoteDirection::ChordRepeat; }, true, true,
       true, true, false, false},
      {"an enabled output",
       [](dsp::RhythmModule& m) {
         m.route[0] = {true, dsp::kControlCutoff, {}, 0.2f};
       },
       true, true, true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // For "no module" the shape has nothing to change, so the editor receives an empty patch.
    auto patch = WithModules(c.present ? 1 : 0);
    c.shape(patch.rhythm.modules[0]);
    dsp::SanitizePatch(patch);
    editor.SetPatch(patch);
    EXPECT_EQ(editor.rateBox.isEnabled(), c.present);
    EXPECT_EQ(editor.stepGrid->isEnabled(), c.present);
    EXPECT_EQ(editor.removeButton.isEnabled(), c.present);
    EXPECT_EQ(editor.routes[0].destinationBox.isEnabled(), c.present);
    EXPECT_EQ(editor.noteDirectionBox.isEnabled(), c.direction);
    EXPECT_EQ(editor.octavesBox.isEnabled(), c.octaves);
    EXPECT_EQ(editor.values[5].slider.isEnabled(), c.smoothing);
    EXPECT_EQ(editor.convertButton.isEnabled(), c.convert);
    EXPECT_EQ(editor.routes[0].modeBox.isEnabled(), c.routeMode);
    EXPECT_EQ(editor.routes[0].depthSlider.isEnabled(), c.routeMode);
    EXPECT_TRUE(editor.addButton.isEnabled());
  }
  EXPECT_EQ(changes, 0);  // SetPatch never reports an edit
}

TEST_F(RhythmEditorTest, DrawingStepsFollowsThePointer) {
  editor.SetPatch(WithModules(1));
  const float h = static_cast<float>(editor.stepGrid->getHeight());
  // Left drag across the bars: every crossed step plays at the pointer's height.
  Drag({{Column(0), 6.0f}, {Column(1), 6.0f}, {Column(2), h - 34.0f}},
       juce::ModifierKeys::leftButtonModifier);
  const auto& steps = reported.rhythm.modules[0].step;
  EXPECT_FLOAT_EQ(steps[0].value, 1.0f);
  EXPECT_FLOAT_EQ(steps[1].value, 1.0f);
  EXPECT_NEAR(steps[2].value, 0.0f, 0.001f);
  EXPECT_TRUE(steps[2].enabled);

  // Right drag over the bars: rests, values kept.
  Drag({{Column(0), 20.0f}, {Column(1), 20.0f}}, juce::ModifierKeys::rightButtonModifier);
  EXPECT_FALSE(reported.rhythm.modules[0].step[0].enabled);
  EXPECT_FALSE(reported.rhythm.modules[0].step[1].enabled);
  EXPECT_FLOAT_EQ(reported.rhythm.modules[0].step[1].value, 1.0f);

  // A left press on a resting dot and a drag: the crossed steps all play.
  Drag({{Column(1), DotRow()}, {Column(2), DotRow()}, {Column(3), 10.0f}},
       juce::ModifierKeys::leftButtonModifier);
  const auto& after = reported.rhythm.modules[0].step;
  EXPECT_TRUE(after[1].enabled);
  EXPECT_TRUE(after[2].enabled);
  EXPECT_TRUE(after[3].enabled);
  EXPECT_FLOAT_EQ(after[3].value, 1.0f);  // a dot gesture never draws a bar
  // Starting on a playing dot makes them rests.
  Drag({{Column(2), DotRow()}, {Column(4), DotRow()}}, juce::ModifierKeys::leftButtonModifier);
  EXPECT_FALSE(reported.rhythm.modules[0].step[2].enabled);
  EXPECT_FALSE(reported.rhythm.modules[0].step[4].enabled);
  EXPECT_TRUE(reported.rhythm.modules[0].step[3].enabled);
}

TEST_F(RhythmEditorTest, PagesShowSixteenStepsAndIgnoreStepsPastTheLength) {
  auto patch = WithModules(1);
  patch.rhythm.modules[0].length = 20;
  editor.SetPatch(patch);
  EXPECT_FALSE(editor.previousButton.isEnabled());
  EXPECT_TRUE(editor.nextButton.isEnabled());
  editor.nextButton.onClick();
  // A length of 20 gives two pages: steps 0..15, then 16..19.
  EXPECT_EQ(editor.page, 1);
  EXPECT_FALSE(editor.nextButton.isEnabled());
  EXPECT_TRUE(editor.previousButton.isEnabled());
  // On page 1, column 10 is step index 26, which is past the length of 20, so no edit is reported.
  Drag({{Column(10), 10.0f}}, juce::ModifierKeys::rightButtonModifier);  // step 27: past the end
  EXPECT_EQ(changes, 0);
  // A point right of the grid clamps to column 15, which is index 31 and still past the length.
  Drag({{static_cast<float>(editor.stepGrid->getWidth() + 40), 10.0f}},
       juce::ModifierKeys::rightButtonModifier);  // right of the grid: column 15, still past
  EXPECT_EQ(changes, 0);
  // Column 3 on page 1 is index 19, the last step within the length.
  Drag({{Column(3), 10.0f}}, juce::ModifierKeys::rightButtonModifier);  // step 20
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(reported.rhythm.modules[0].step[19].enabled);
  // Selecting a module, even the one already selected, returns to page 0.
  editor.Select(0);
  EXPECT_EQ(editor.page, 0);
}

TEST_F(RhythmEditorTest, BoxesAndSlidersWriteTheModule) {
  editor.SetPatch(WithModules(1));
  // Rate item ids map to rates in both directions: id 3 is rate 4, id 4 is rate 8, and rate 1 is
  // item 1.
  editor.rateBox.setSelectedId(3, juce::sendNotificationSync);
  EXPECT_EQ(reported.rhythm.modules[0].rate, 4);
  editor.rateBox.setSelectedId(4, juce::sendNotificationSync);
  EXPECT_EQ(reported.rhythm.modules[0].rate, 8);
  EXPECT_EQ(RateItem(8), 4);
  EXPECT_EQ(RateItem(1), 1);
  editor.noteDirectionBox.setSelectedId(6, juce::sendNotificationSync);
  EXPECT_EQ(reported.rhythm.modules[0].note_direction, dsp::NoteDirection::ChordRepeat);
  EXPECT_FALSE(editor.convertButton.isEnabled());
  EXPECT_EQ(editor.convertButton.getTooltip(), text::kChordRepeatTip);
  // The gate slider works in percent, so 50 is stored as 0.5.
  editor.values[3].slider.setValue(50.0, juce::sendNotificationSync);  // GATE
  EXPECT_FLOAT_EQ(reported.rhythm.modules[0].gate, 0.5f);
  editor.values[0].slider.setValue(90.0, juce::sendNotificationSync);  // TEMPO
  EXPECT_FLOAT_EQ(reported.performance.bpm, 90.0f);
  editor.values[1].slider.setValue(7.0, juce::sendNotificationSync);  // LENGTH
  EXPECT_EQ(reported.rhythm.modules[0].length, 7);
  editor.notesButton.onClick();
  EXPECT_FALSE(reported.rhythm.modules[0].notes);
  EXPECT_FALSE(editor.noteDirectionBox.isEnabled());
  EXPECT_FALSE(editor.octavesBox.isEnabled());
  // The module caption in the box is updated along with the button text.
  editor.onButton.onClick();
  EXPECT_EQ(editor.onButton.getButtonText(), "BYPASS");
  EXPECT_TRUE(editor.moduleBox.getText().contains("BYPASSED"));
}

TEST_F(RhythmEditorTest, ControlOutputsPresetTheirModeByDestination) {
  editor.SetPatch(WithModules(1));
  int level = -1;
  int other = -1;
  // Finds the first learnable level control and the first learnable control of any other kind, and
  // stops once it has both.
  for (int id = 0; id < dsp::kControlCount && (level < 0 || other < 0); ++id) {
    const auto* d = dsp::DescriptorFor(static_cast<dsp::ControlId>(id));
    if (d == nullptr || !d->learnable) continue;
    if (dsp::IsLevelControl(static_cast<dsp::ControlId>(id)))
      level = level < 0 ? id : level;
    else
      other = other < 0 ? id : other;
  }
  ASSERT_GE(level, 0);
  ASSERT_GE(other, 0);
  auto& row = editor.routes[0];
  // Destination ids are the control id + 2, and id 1 means no destination. A level control gets
  // Multiply at depth 1.
  row.destinationBox.setSelectedId(level + 2, juce::sendNotificationSync);
  EXPECT_TRUE(reported.rhythm.modules[0].route[0].enabled);
  EXPECT_EQ(reported.rhythm.modules[0].route[0].mode, dsp::RhythmRouteMode::Multiply);
  EXPECT_FLOAT_EQ(reported.rhythm.modules[0].route[0].depth, 1.0f);
  // The More button's text counts the enabled outputs.
  EXPECT_TRUE(editor.moreButton.getButtonText().endsWith("1 OUT"));
  row.destinationBox.setSelectedId(other + 2, juce::sendNotificationSync);
  // A control that is not a level control gets Add at depth 0.5, and the depth slider then reaches
  // down to -1.
  EXPECT_EQ(reported.rhythm.modules[0].route[0].mode, dsp::RhythmRouteMode::Add);
  EXPECT_FLOAT_EQ(reported.rhythm.modules[0].route[0].depth, 0.5f);
  EXPECT_EQ(row.depthSlider.getMinimum(), -1.0);
  // Choosing id 1 switches the route off and disables its mode and depth controls.
  row.destinationBox.setSelectedId(1, juce::sendNotificationSync);
  EXPECT_FALSE(reported.rhythm.modules[0].route[0].enabled);
  EXPECT_FALSE(row.modeBox.isEnabled());
  EXPECT_FALSE(row.depthSlider.isEnabled());
}

TEST_F(RhythmEditorTest, SmoothingDivisionsComeFromTheTempoMenu) {
  editor.SetPatch(WithModules(1));
  EXPECT_TRUE(editor.values[5].slider.isEnabled());
  // A menu id of kSmoothMenuFirstId + n picks division n for the module passed as the second
  // argument.
  editor.ChooseSmoothing(kSmoothMenuFirstId + 3, 0);
  EXPECT_EQ(reported.rhythm.modules[0].smooth_division, 3);
  // While smoothing is tempo-synced, the free smoothing slider is disabled and the button shows
  // the division's label instead of the free label.
  EXPECT_FALSE(editor.values[5].slider.isEnabled());
  EXPECT_EQ(editor.freeButton.getButtonText(), juce::String(std::string(dsp::TempoLabel(3))));
  const int before = changes;
  // An answer meant for module 7, which is not selected, and a dismissed menu (id 0) both change
  // nothing.
  editor.ChooseSmoothing(kSmoothMenuFirstId + 5, 7);  // another module's late answer
  editor.ChooseSmoothing(0, 0);                       // dismissed
  EXPECT_EQ(changes, before);
}

TEST_F(RhythmEditorTest, ConvertAsksTheOwnerForNoteModulesOnly) {
  std::vector<std::size_t> converted;
  editor.onConvert = [&](std::size_t module) { converted.push_back(module); };
  editor.SetPatch(WithModules(2));
  editor.Select(1);
  // Convert hands the owner the index of the selected module and leaves the conversion itself to
  // that owner.
  editor.convertButton.onClick();
  EXPECT_EQ(converted, (std::vector<std::size_t>{1}));
}

TEST_F(RhythmEditorTest, PlayheadsRepaintOnlyTheSelectedModule) {
  editor.SetPatch(WithModules(2));
  editor.Select(1);
  // One entry per module slot, where -1 means no playhead. The editor shows only the selected
  // module's entry.
  std::array<int, dsp::kRhythmModuleCount> heads{};
  heads.fill(-1);
  heads[1] = 5;
  editor.SetPlayheads(heads);
  EXPECT_EQ(editor.playhead, 5);
  editor.Select(0);
  // After switching to module 0, its entry of -1 shows, so the playhead of module 1 no longer
  // appears.
  EXPECT_EQ(editor.playhead, -1);
}

TEST(RhythmEditorLayout, GridAndPanelsStayInsideAtEveryWidth) {
  // Widths from 700 to 2400 in steps of 23, each in both plain and advanced layout.
  for (int width = 700; width <= 2400; width += 23) {
    for (const bool advanced : {false, true}) {
      SCOPED_TRACE(width);
      const auto l = LayoutRhythmEditor(width, 640, advanced);
      EXPECT_GE(l.grid.getHeight(), 100);
      EXPECT_LE(l.more.getRight(), width - 12);
      EXPECT_GE(l.moduleBox.getWidth(), 100);
      EXPECT_LE(l.grid.getBottom(), l.hint.getY());
      if (advanced) {
        EXPECT_LE(l.hint.getBottom(), l.advanced.getY());
      }
      // The More panel is laid out 24 px narrower than the editor, and in its wide form only above
      // 799 px.
      const auto m = LayoutRhythmMore(width - 24, width - 24 > 799);
      for (const auto& r : m.destination) EXPECT_LE(r.getRight(), width - 24);
      EXPECT_LE(m.actions.getRight(), width - 24);
      EXPECT_LE(m.convert.getRight(), m.actions.getX());
    }
  }
  // The wide form is 236 tall at 900 px and the narrow form is 304 tall at 700 px.
  EXPECT_EQ(LayoutRhythmMore(900, true).height, 236);
  EXPECT_EQ(LayoutRhythmMore(700, false).height, 304);
}

TEST(RhythmStepGrid, HitsMapPositionsToStepsAndValues) {
  struct Case {
    float x, y;
    int page;
    int step;
    bool dot;
    float value;
  };
  // The grid is 800x200, so each column is 50 px wide. Values fall linearly from 1 at y = 6 to 0
  // at y = 166; y = 50 gives 116 / 160 = 0.725. An x of 5000 clamps to column 15, which is index
  // 31 on page 1. An x of -10 clamps to column 0, which is index 32 on page 2, and y = 190 lies in
  // the dot row.
  const Case cases[] = {
      {0.0f, 6.0f, 0, 0, false, 1.0f},        {799.0f, 166.0f, 0, 15, false, 0.0f},
      {5000.0f, 50.0f, 1, 31, false, 0.725f}, {-10.0f, 190.0f, 2, 32, true, 0.0f},
      {410.0f, 83.0f, 0, 8, false, 0.5f},
  };
  for (const auto& c : cases) {
    const auto hit = HitStep({c.x, c.y}, 800, 200, c.page);
    EXPECT_EQ(hit.step, c.step);
    EXPECT_EQ(hit.dotRow, c.dot);
    EXPECT_NEAR(hit.value, c.value, 0.02f);
  }
}

// What a listener hears: the audio host's arpeggiator rests where the drawn rhythm rests.
std::vector<float> PlayHeldNote(const dsp::Patch& sound, double seconds) {
  // At 48000 Hz with 256-sample blocks, 2 seconds is 375 blocks, exactly 96000 samples.
  constexpr double kRate = 48000.0;
  constexpr int kBlock = 256;
  juce::MidiKeyboardState keys;
  VantorelAudio host(keys, true);
  host.PrepareHosted(kRate, kBlock);
  host.SetHostedPatch(sound);
  const int blocks = static_cast<int>(seconds * kRate / kBlock);
  std::vector<float> left(static_cast<std::size_t>(blocks * kBlock), 0.0f);
  std::vector<float> right(left.size(), 0.0f);
  for (int b = 0; b < blocks; ++b) {
    juce::MidiBuffer midi;
    // Middle C is pressed once at the start of the first block and never released, so any silence
    // comes from the rhythm's rests.
    if (b == 0) midi.addEvent(juce::MidiMessage::noteOn(1, 60, std::uint8_t(100)), 0);
    float* channels[] = {left.data() + b * kBlock, right.data() + b * kBlock};
    host.ProcessHosted(channels, 2, kBlock, midi, {});
  }
  // Only the left channel is returned for the energy checks.
  return left;
}

// Sum of squared samples over [from, to), cut off at the end of the audio. A range that starts
// past the end gives 0.
double Energy(const std::vector<float>& audio, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < std::min(to, audio.size()); ++i)
    sum += static_cast<double>(audio[i]) * audio[i];
  return sum;
}

TEST_F(RhythmEditorTest, TheRenderedSoundFollowsTheDrawnRhythm) {
  editor.SetPatch(WithModules(1));
  // The pattern as set, before the drag turns half of it into rests.
  const auto playing = editor.patch;
  // Rest the second half of the pattern by dragging along its dots.
  std::vector<juce::Point<float>> dots;
  for (int column = 8; column < 16; ++column) dots.push_back({Column(column), DotRow()});
  Drag(dots, juce::ModifierKeys::leftButtonModifier);
  const auto resting = reported;
  // The drag over the dots of columns 8..15 rests exactly those steps and leaves steps 0..7
  // playing.
  for (std::size_t s = 0; s < 16; ++s)
    ASSERT_EQ(resting.rhythm.modules[0].step[s].enabled, s < 8) << s;

  // 120 BPM at sixteenths: a step is 6000 samples; the pattern repeats every 96000.
  const auto full = PlayHeldNote(playing, 2.0);
  const auto gapped = PlayHeldNote(resting, 2.0);
  const std::size_t step = 6000;
  // Both renders play the same first eight steps, so their energies must agree within 5%.
  const double firstHalfFull = Energy(full, 0, 8 * step);
  const double firstHalfGapped = Energy(gapped, 0, 8 * step);
  ASSERT_GT(firstHalfFull, 0.0);
  EXPECT_NEAR(firstHalfGapped, firstHalfFull, firstHalfFull * 0.05);
  // Past the last playing step's release, the rests stay quiet while the full rhythm plays on.
  const double restFull = Energy(full, 10 * step, 16 * step);
  const double restGapped = Energy(gapped, 10 * step, 16 * step);
  // The full rhythm's six steps must carry at least 30% of the first half's energy scaled from
  // eight steps to six.
  EXPECT_GT(restFull, 0.3 * firstHalfFull * 6.0 / 8.0);
  EXPECT_LT(restGapped, 0.05 * restFull);
}

}  // namespace
}  // namespace vantorel::desktop
