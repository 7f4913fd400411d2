/*
 * Tests for the visual section, covering three things: the pure layout function
 * LayoutVisualSection, the VisualSectionTypeItem mapping from a patch's filter to a type-selector
 * item, and the VisualSection component with its selectors, filter switch and editor. The fixture
 * records every onEdit, onSelectionChange and onControlMenu callback instead of applying it. This
 * lets the tests check that the section reports edits but changes its own copy of the patch only
 * when the owner answers through SetPatch. The last test hosts the section in a
 * PerformanceWorkspace whose preferences go to a temporary folder, so the chosen area can be
 * followed from one workspace to the next.
 */
#include "desktop/workspace/visual_section.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "desktop/foundation/control_test_support.h"
#include "desktop/foundation/preferences_directory.h"
#include "desktop/workspace/performance_workspace.h"
#include "dsp/control_access.h"
#include "dsp/patch_sanitize.h"

namespace vantorel::desktop {
namespace {

using control_test::SanitizedPatch;

// The layout function and SetArea take the area as a plain int, so the enum value is converted
// once here.
constexpr int kFilterArea = static_cast<int>(VisualArea::Filter);

// The expected rectangles trace the row for a 300 by 200 section. The scope selector spans x 1 to
// 122, then a gap of 2, then the type selector spans 124 to 257, another gap of 2, then the switch
// spans 259 to 299, leaving a margin of 1. The row is 26 high from y 3, and the editor starts at y
// 32 with the remaining 168. With a height of 20 the row shrinks to 14, the editor starts at y 20
// and gets no height.
TEST(VisualSectionLayout, PlacesTheFilterRowOnlyInTheFilterArea) {
  struct Case {
    int width, height, area;
    bool layerScope;
    VisualSectionLayout expected;
  };
  const Case cases[] = {
      {300,
       200,
       kFilterArea,
       true,
       {true, true, {1, 3, 121, 26}, {124, 3, 133, 26}, {259, 3, 40, 26}, {0, 32, 300, 168}}},
      // The bus has no switch: the selectors share the whole width.
      {300,
       200,
       kFilterArea,
       false,
       {true, false, {1, 3, 142, 26}, {145, 3, 154, 26}, {}, {0, 32, 300, 168}}},
      // A short section gives the row all of its height.
      {300,
       20,
       kFilterArea,
       true,
       {true, true, {1, 3, 121, 14}, {124, 3, 133, 14}, {259, 3, 40, 14}, {0, 20, 300, 0}}},
      // Narrower than the switch: everything collapses without turning negative.
      {30,
       200,
       kFilterArea,
       true,
       {true, true, {1, 3, 0, 26}, {1, 3, 0, 26}, {1, 3, 28, 26}, {0, 32, 30, 168}}},
      {300, 200, 0, true, {false, false, {}, {}, {}, {0, 0, 300, 200}}},
      {300, 200, 5, false, {false, false, {}, {}, {}, {0, 0, 300, 200}}},
      {0,
       0,
       kFilterArea,
       true,
       {true, true, {1, 3, 0, 0}, {1, 3, 0, 0}, {1, 3, 0, 0}, {0, 0, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " area " << c.area);
    const VisualSectionLayout got = LayoutVisualSection(c.width, c.height, c.area, c.layerScope);
    // Each rectangle is compared on its own, so a failure names the field that differs.
    EXPECT_EQ(got.filterRow, c.expected.filterRow);
    EXPECT_EQ(got.filterSwitch, c.expected.filterSwitch);
    EXPECT_EQ(got.scope, c.expected.scope);
    EXPECT_EQ(got.type, c.expected.type);
    EXPECT_EQ(got.toggle, c.expected.toggle);
    EXPECT_EQ(got.editor, c.expected.editor);
  }
}

// Steps of 37 and 53 reach many uneven sizes from 0 up to 2400 by 1600. Only non-empty rectangles
// must lie inside the bounds: in the 0 by 0 case the collapsed selectors sit at (1, 3), outside an
// empty bounds.
TEST(VisualSectionLayout, ChildrenStayInsideAtEverySize) {
  for (int w = 0; w <= 2400; w += 37)
    for (int h = 0; h <= 1600; h += 53)
      for (int area = 0; area < kVisualAreaCount; ++area)
        for (bool layer : {false, true}) {
          const VisualSectionLayout l = LayoutVisualSection(w, h, area, layer);
          const juce::Rectangle<int> bounds(0, 0, w, h);
          for (const auto& r : {l.scope, l.type, l.toggle, l.editor}) {
            ASSERT_GE(r.getWidth(), 0);
            ASSERT_GE(r.getHeight(), 0);
            if (!r.isEmpty()) {
              ASSERT_TRUE(bounds.contains(r)) << w << "x" << h << " " << area;
            }
          }
          // Within the row, the scope and type selectors must not overlap, and neither may the
          // type selector and the switch.
          ASSERT_FALSE(l.scope.intersects(l.type));
          ASSERT_FALSE(l.type.intersects(l.toggle));
        }
}

// Under the layer scope the item comes from engine[2]'s model and mode: state-variable modes 0 to
// 3 give items 1 to 4, and the ladder gives 5. The bus scope reads patch.filter instead. That is
// why the layer patch, whose bus filter is left at its default, reads as item 1 under the bus
// scope.
TEST(VisualSectionTypeItem, ShowsTheFilterOfTheScope) {
  struct Case {
    dsp::FilterModel model;
    int mode;
    int item;
  };
  const Case cases[] = {
      {dsp::FilterModel::StateVariable, 0, 1},
      {dsp::FilterModel::StateVariable, 1, 2},
      {dsp::FilterModel::StateVariable, 2, 3},
      {dsp::FilterModel::StateVariable, 3, 4},
      // A mode past the notch reads as the low-pass; the ladder model wins over any mode.
      {dsp::FilterModel::StateVariable, 9, 1},
      {dsp::FilterModel::Ladder, 2, 5},
      {dsp::FilterModel::Ladder, 9, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.model) << " mode " << c.mode);
    dsp::Patch layer;
    layer.mix.engine[2].filter_model = c.model;
    layer.mix.engine[2].filter_mode = static_cast<dsp::FilterMode>(c.mode);
    EXPECT_EQ(VisualSectionTypeItem(layer, 2, false), c.item);
    EXPECT_EQ(VisualSectionTypeItem(layer, 2, true), 1);
    dsp::Patch bus;
    bus.filter.model = c.model;
    bus.filter.mode = static_cast<dsp::FilterMode>(c.mode);
    EXPECT_EQ(VisualSectionTypeItem(bus, 2, true), c.item);
  }
}

class VisualSectionTest : public ::testing::Test {
 protected:
  VisualSectionTest() {
    section.setSize(300, 240);
    // Edits are only collected here; the section sees them again only when Publish sends the last
    // one back.
    section.onEdit = [this](const dsp::Patch& edited) { edits.push_back(edited); };
    section.onSelectionChange = [this] { ++selectionChanges; };
    section.onControlMenu = [this](dsp::ControlId id, juce::Component* at) {
      menus.push_back(id);
      anchor = at;
    };
  }
  // The owner's answer: publish the last edit back.
  void Publish() { section.SetPatch(edits.back(), section.source); }
  // Synchronous notification runs the selector's handler before the next assertion.
  void ChooseScope(int id) { section.scopeSelector.setSelectedId(id, juce::sendNotificationSync); }
  void ChooseType(int id) { section.typeSelector.setSelectedId(id, juce::sendNotificationSync); }

  // Declared before the section, so the GUI is initialised before the section is built and shut
  // down only after it is destroyed.
  juce::ScopedJuceInitialiser_GUI juce_;
  VisualSection section;
  std::vector<dsp::Patch> edits;
  int selectionChanges = 0;
  std::vector<dsp::ControlId> menus;
  juce::Component* anchor = nullptr;
};

TEST_F(VisualSectionTest, StartsOnTheSourceAreaWithTheLayerScope) {
  EXPECT_EQ(section.area, 0);
  EXPECT_EQ(section.editor.area, 0);
  EXPECT_EQ(section.scopeSelector.getText(), "LAYER FILTER");
  EXPECT_EQ(section.scopeSelector.getTooltip(), visual_section_text::kScopeTooltip);
  EXPECT_EQ(section.typeSelector.getNumItems(), 5);
  EXPECT_EQ(section.typeSelector.getItemText(4), "LADDER / 24 dB");
  EXPECT_TRUE(section.editor.accent.isTransparent());
  for (juce::Component* c : {static_cast<juce::Component*>(&section),
                             static_cast<juce::Component*>(&section.scopeSelector),
                             static_cast<juce::Component*>(&section.typeSelector),
                             static_cast<juce::Component*>(&section.filterSwitch),
                             static_cast<juce::Component*>(&section.editor)}) {
    EXPECT_FALSE(c->getWantsKeyboardFocus());
    EXPECT_FALSE(c->getMouseClickGrabsKeyboardFocus());
  }
  // Area 0 has no filter row, so the scope selector stays hidden and the editor fills the whole
  // section.
  EXPECT_FALSE(section.scopeSelector.isVisible());
  EXPECT_EQ(section.editor.getBounds(), section.getLocalBounds());
}

// -3 clamps up to 0 and 9 clamps down to 5. The loop ends on area 1, whose switch x of 259 and
// editor y of 32 match the 300-wide layout case.
TEST_F(VisualSectionTest, AreasClampAndTheSwitchFollowsTheScope) {
  struct Case {
    int asked, area;
  };
  for (const auto& c : std::vector<Case>{{-3, 0}, {9, 5}, {2, 2}, {1, 1}}) {
    section.SetArea(c.asked);
    EXPECT_EQ(section.area, c.area);
    EXPECT_EQ(section.editor.area, c.area);
  }
  EXPECT_TRUE(section.scopeSelector.isVisible());
  EXPECT_TRUE(section.filterSwitch.isVisible());
  EXPECT_EQ(section.filterSwitch.getX(), 259);
  EXPECT_EQ(section.editor.getY(), 32);

  // Picking the bus scope reports one selection change and hides the switch, since the bus filter
  // has no switch.
  ChooseScope(kVisualBusScopeId);
  EXPECT_EQ(selectionChanges, 1);
  EXPECT_TRUE(section.editor.busFilter);
  EXPECT_FALSE(section.filterSwitch.isVisible());
  EXPECT_TRUE(section.typeSelector.isVisible());
  // Leaving the filter area hides both selectors, and none of these steps reports an edit.
  section.SetArea(3);
  EXPECT_FALSE(section.scopeSelector.isVisible());
  EXPECT_FALSE(section.typeSelector.isVisible());
  EXPECT_EQ(section.editor.getBounds(), section.getLocalBounds());
  EXPECT_TRUE(edits.empty());
}

TEST_F(VisualSectionTest, TheBusScopeEditsOnlyTheBusFilter) {
  dsp::Patch patch = SanitizedPatch();
  patch.filter.model = dsp::FilterModel::StateVariable;
  patch.filter.mode = dsp::FilterMode::HighPass;
  patch.mix.engine[1].filter_enabled = false;
  patch.mix.engine[1].filter_mode = dsp::FilterMode::Notch;
  section.SetArea(kFilterArea);
  section.SetPatch(patch, 1);
  // Layer source 1's notch mode shows as item 4.
  EXPECT_EQ(section.typeSelector.getSelectedId(), 4);

  ChooseScope(kVisualBusScopeId);
  // The bus filter's high-pass mode shows as item 3.
  EXPECT_EQ(section.typeSelector.getSelectedId(), 3);
  EXPECT_EQ(VisualMenuControl(section.editor.area, 1, section.editor.busFilter, false, 0, 0), 9);
  EXPECT_TRUE(edits.empty());

  // Item 5 sets the bus model to the ladder and its mode to low-pass, while the engine[1] fields
  // stay as they were.
  ChooseType(5);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].filter.model, dsp::FilterModel::Ladder);
  EXPECT_EQ(edits[0].filter.mode, dsp::FilterMode::LowPass);
  EXPECT_FALSE(edits[0].mix.engine[1].filter_enabled);
  EXPECT_EQ(edits[0].mix.engine[1].filter_mode, dsp::FilterMode::Notch);
  EXPECT_EQ(edits[0].mix.engine[1].filter_model, dsp::FilterModel::StateVariable);

  // Another source is focused: back to the layer filter, without a report.
  section.ShowLayerScope();
  // ShowLayerScope switches back quietly: the selection-change count stays at 1.
  EXPECT_FALSE(section.editor.busFilter);
  EXPECT_TRUE(section.filterSwitch.isVisible());
  EXPECT_EQ(section.typeSelector.getSelectedId(), 4);
  EXPECT_EQ(selectionChanges, 1);
}

// Choosing a type on a source whose filter is off also switches it on. Item 2 maps to band-pass,
// and the bus filter stays untouched.
TEST_F(VisualSectionTest, TheLayerScopeSwitchesTheSourceFilterOn) {
  dsp::Patch patch = SanitizedPatch();
  patch.mix.engine[2].filter_enabled = false;
  section.SetArea(kFilterArea);
  section.SetPatch(patch, 2);
  EXPECT_EQ(section.filterSwitch.getButtonText(), "OFF");

  ChooseType(2);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_TRUE(edits[0].mix.engine[2].filter_enabled);
  EXPECT_EQ(edits[0].mix.engine[2].filter_mode, dsp::FilterMode::BandPass);
  EXPECT_EQ(edits[0].filter, patch.filter);
}

TEST_F(VisualSectionTest, TheSwitchReportsAndWaitsForTheOwner) {
  dsp::Patch patch = SanitizedPatch();
  patch.mix.engine[0].filter_enabled = false;
  section.SetArea(kFilterArea);
  section.SetPatch(patch, 0);
  EXPECT_EQ(section.filterSwitch.getButtonText(), "OFF");
  synthetic::Click(section.filterSwitch);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_TRUE(edits[0].mix.engine[0].filter_enabled);
  // The button still reads OFF after the click: it follows the published patch, not the reported
  // edit.
  EXPECT_EQ(section.filterSwitch.getButtonText(), "OFF");
  Publish();
  EXPECT_EQ(section.filterSwitch.getButtonText(), "ON");
}

TEST_F(VisualSectionTest, EditorEditsAndMenusPassThrough) {
  section.SetPatch(SanitizedPatch(), 4);
  section.SetArea(4);
  const juce::Rectangle<float> plot = section.editor.Plot(false);
  control_test::Press(section.editor, plot.getCentre());
  ASSERT_EQ(edits.size(), 1u);
  // A press in the plot's centre changes control 154 in the report, while the section's own patch
  // keeps the old value.
  EXPECT_NE(dsp::ReadControl(edits[0], dsp::ControlId{154}),
            dsp::ReadControl(section.patch, dsp::ControlId{154}));
  // The section's own copy follows only the owner's answer.
  Publish();
  EXPECT_EQ(section.patch, edits[0]);
  EXPECT_EQ(section.editor.patch, edits[0]);

  control_test::Press(section.editor, plot.getCentre(), control_test::kRight);
  EXPECT_EQ(menus, std::vector<dsp::ControlId>{dsp::ControlId{154}});
  // A right press reports the control under it, anchored at the editor.
  EXPECT_EQ(anchor, &section.editor);
}

// ---- hosted in the perform workspace ----

class WorkspaceVisualSectionTest : public ::testing::Test {
 protected:
  // The temporary file's path is reused as a directory. Its creation is stored because a
  // constructor cannot assert, and the test checks it first. Members initialise in declaration
  // order, so the folder exists before the preferences override points at it.
  WorkspaceVisualSectionTest()
      : folder_(juce::File::createTempFile("vantorel-visual-section")),
        created_(folder_.createDirectory().wasOk()),
        preferences_(folder_) {}
  // Removes the preferences folder and whatever the workspaces wrote there.
  ~WorkspaceVisualSectionTest() override { folder_.deleteRecursively(); }

  juce::ScopedJuceInitialiser_GUI juce_;
  juce::File folder_;
  bool created_;
  ScopedPreferencesDirectoryOverride preferences_;
};

TEST_F(WorkspaceVisualSectionTest, EditsGoUpThroughTheOwnerAndComeBack) {
  ASSERT_TRUE(created_);
  auto w = std::make_unique<PerformanceWorkspace>();
  w->setSize(1400, 900);
  w->SetPatch(SanitizedPatch());
  int published = 0;
  // Stands in for the owner by publishing each edit straight back, so the section and editor
  // copies can be compared with Patch().
  w->onPatchEdit = [&](const dsp::Patch& edited) {
    ++published;
    w->SetPatch(edited);
  };
  std::vector<dsp::ControlId> menus;
  w->onControlMenu = [&](dsp::ControlId id, juce::Component*) { menus.push_back(id); };

  // The playing surface keeps the section out of sight.
  EXPECT_FALSE(w->visualSection.isVisible());
  EXPECT_EQ(w->visualSection.patch, w->Patch());

  w->ShowArea(4);
  EXPECT_EQ(w->visualSection.area, 4);
  VisualEditor& editor = w->visualSection.editor;
  editor.setSize(400, 300);
  const juce::Rectangle<float> plot = editor.Plot(false);
  // A press at the plot's top-left is expected to set control 154 to 0.01 through one published
  // edit.
  control_test::Press(editor, plot.getTopLeft());
  EXPECT_EQ(published, 1);
  EXPECT_FLOAT_EQ(dsp::ReadControl(w->Patch(), dsp::ControlId{154}), 0.01f);
  EXPECT_EQ(w->visualSection.patch, w->Patch());
  EXPECT_EQ(editor.patch, w->Patch());

  control_test::Press(editor, plot.getCentre(), control_test::kRight);
  EXPECT_EQ(menus, std::vector<dsp::ControlId>{dsp::ControlId{154}});

  // Opening another source's editor from the woven canvas puts the scope back on its layer.
  w->visualSection.scopeSelector.setSelectedId(kVisualBusScopeId, juce::sendNotificationSync);
  // The scope must really be on the bus before the woven canvas opens a source, or the reset
  // checked below would prove nothing.
  ASSERT_TRUE(w->visualSection.editor.busFilter);
  dsp::Patch hybrid = w->Patch();
  hybrid.architecture = dsp::Architecture::Hybrid;
  dsp::WriteControl(hybrid, dsp::ControlId{70}, 0.5f);
  w->SetPatch(hybrid);
  ASSERT_TRUE(w->wovenCanvas.onOpenSource);
  w->wovenCanvas.onOpenSource(1);
  EXPECT_FALSE(w->visualSection.BusScope());
  EXPECT_FALSE(w->visualSection.editor.busFilter);
  EXPECT_EQ(w->visualSection.source, w->Navigation().State().source);
  EXPECT_EQ(w->visualSection.source, 1u);
  // A newly opened source starts on its material.
  EXPECT_EQ(w->visualSection.area, 0);

  // The area reaches the preferences file and comes back with the next workspace.
  w->ShowArea(4);
  // The first workspace is gone before the second is built, so area 4 can reach it only through
  // what the preferences directory holds.
  w.reset();
  PerformanceWorkspace reopened;
  EXPECT_EQ(reopened.visualSection.area, 4);
}

}  // namespace
}  // namespace vantorel::desktop
