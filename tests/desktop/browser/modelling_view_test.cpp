/*
 * Tests ModellingView and its free layout helpers. The picker lists the factory instruments, a
 * study item and, once a recipe is opened, one opened item. Choosing an item only shows its
 * recipe; the start button is what emits onDocument. SetPatch makes the view follow the sound's
 * identity, heritage layouts show over the current sound without a start button, and panels can
 * collapse and roll their usable controls. The last tests read a recipe file with its sibling
 * patch and check the header and panel placement functions.
 */
#include "desktop/browser/modelling_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "desktop/browser/heritage_recipes.h"
#include "desktop/browser/modelling_instruments.h"
#include "desktop/synthetic_events.h"
#include "dsp/control_access.h"
#include "io/patch_file.h"

namespace vantorel::desktop {
namespace {

using namespace modelling;

void NameMacro(dsp::Patch& patch, unsigned id, const std::string& name) {
  // Subtracting kControlMacro1 turns a macro control id into its slot. The buffer is zeroed before
  // the copy, so the name must be shorter than the buffer for a NUL to remain.
  dsp::RelativeMacro& macro = patch.macro[id - dsp::kControlMacro1];
  macro.present = true;
  std::memset(macro.name, 0, sizeof macro.name);
  std::memcpy(macro.name, name.data(), name.size());
}

// A patch that carries the study's macro names.
dsp::Patch StudyPatch() {
  // Starts from a default patch and names only the macros the example recipe binds.
  dsp::Patch patch{};
  for (const auto& section : ExampleRecipe().sections)
    for (const auto& control : section.controls)
      if (!control.macro.empty()) NameMacro(patch, control.id, control.macro);
  return patch;
}

class ModellingViewTest : public ::testing::Test {
 protected:
  // Lives for the whole test so that JUCE components can be created.
  juce::ScopedJuceInitialiser_GUI juce_;
};

TEST_F(ModellingViewTest, StartsOnTheFirstInstrumentAndLoadsOnlyOnStart) {
  ModellingView view(true);
  view.setSize(900, 700);
  int documents = 0;
  std::string loaded;
  view.onDocument = [&](const io::PatchDocument& d) {
    ++documents;
    loaded = d.name;
  };
  // One item per factory instrument plus the study item; item id 1 is instrument 0.
  EXPECT_EQ(view.Picker().getNumItems(), static_cast<int>(kFactoryInstrumentCount) + 1);
  EXPECT_EQ(view.Picker().getSelectedId(), 1);
  EXPECT_EQ(view.ShownRecipe(), FactoryInstruments()[0].recipe);
  EXPECT_EQ(view.Heading().getText(), kModellingTitle);
  EXPECT_EQ(view.StartButton().getButtonText(), kStartInstrumentCaption);
  EXPECT_EQ(view.Sections().size(), 2u);

  // Item 3 is instrument index 2. Selecting it shows its description but emits no document until
  // the start button is clicked.
  view.Picker().setSelectedId(3, juce::sendNotificationSync);
  EXPECT_EQ(documents, 0);
  EXPECT_EQ(view.StartingDescription().getText(),
            juce::String(FactoryInstruments()[2].description));
  view.StartButton().onClick();
  EXPECT_EQ(documents, 1);
  EXPECT_EQ(loaded, "Cello");
  EXPECT_EQ(view.ShownRecipe(), FactoryInstruments()[2].recipe);
  // The owner hands the loaded sound back; the picker stays where the musician put it.
  view.SetPatch(FactoryInstruments()[2].document.patch, "Cello");
  EXPECT_EQ(view.Picker().getSelectedId(), 3);
  EXPECT_EQ(view.CurrentSound().getText(), "CURRENT SOUND / Cello  |  Cello");

  // The study item switches the caption to kLoadStudyCaption and, like an instrument, loads only
  // on click.
  view.Picker().setSelectedId(kStudyItemId, juce::sendNotificationSync);
  EXPECT_EQ(view.StartButton().getButtonText(), kLoadStudyCaption);
  EXPECT_EQ(documents, 1);
  view.StartButton().onClick();
  EXPECT_EQ(documents, 2);
  EXPECT_EQ(view.ShownRecipe(), ExampleRecipe());
}

TEST_F(ModellingViewTest, FollowsTheSoundsIdentity) {
  ModellingView view(true);
  view.setSize(900, 700);
  // The flute, index 5, is recognised from its patch and selects item 6.
  view.SetPatch(FactoryInstruments()[5].document.patch, "Flute");
  EXPECT_EQ(view.ShownRecipe(), FactoryInstruments()[5].recipe);
  EXPECT_EQ(view.Picker().getSelectedId(), 6);

  dsp::Patch study = StudyPatch();
  EXPECT_EQ(ModelIdentity(study), kStudyIdentity);
  view.SetPatch(study, "Study");
  EXPECT_EQ(view.ShownRecipe(), ExampleRecipe());
  EXPECT_EQ(view.Picker().getSelectedId(), kStudyItemId);

  // With one study macro renamed the identity is lost, yet the view keeps showing the study
  // recipe.
  NameMacro(study, dsp::kControlMacro1, "Something else");
  EXPECT_EQ(ModelIdentity(study), -1);
  view.SetPatch(study, "Study");
  EXPECT_EQ(view.ShownRecipe(), ExampleRecipe());
  EXPECT_EQ(ModelIdentity(dsp::Patch{}), -1);
}

TEST_F(ModellingViewTest, UnusableMacroControlsAreDimmedAndReportNothing) {
  ModellingView view(true);
  view.setSize(900, 700);
  int controls = 0;
  int menus = 0;
  view.onControl = [&](dsp::ControlId, float) { ++controls; };
  view.onControlMenu = [&](dsp::ControlId, juce::Component*) { ++menus; };
  dsp::Patch patch{};  // no macros: the nylon string's gestures cannot be used
  view.SetPatch(patch, "");
  EXPECT_EQ(controls, 0);
  // Macro 1 is the nylon string's first gesture, which the default patch cannot drive, so its
  // control is disabled.
  visual_v2::ElasticControl* gesture = view.ControlView(dsp::kControlMacro1);
  ASSERT_NE(gesture, nullptr);
  EXPECT_FALSE(gesture->isEnabled());
  // Compares all but the first character of kUnusableHint against the tooltip's end.
  EXPECT_TRUE(gesture->getTooltip().endsWith(juce::String(kUnusableHint).substring(1)));
  // The caption alpha must be 0.45 within one 8-bit step.
  EXPECT_NEAR(view.Sections()[0]->items[0]->caption.getAlpha(), 0.45f, 1.0f / 255.0f);
  // Neither a value change nor a context click on a disabled gesture reaches onControl or
  // onControlMenu.
  gesture->setValue(0.5, juce::sendNotificationSync);
  gesture->onContextClick();
  EXPECT_EQ(controls, 0);
  EXPECT_EQ(menus, 0);
  EXPECT_TRUE(view.CurrentSound().getText().endsWith(kChooseStartSuffix));
  // The panel's DICE leaves the unusable gestures alone.
  auto* dice = dynamic_cast<juce::Button*>(
      view.Sections()[0]->actions.findChildWithID("model-panel-0-dice"));
  ASSERT_NE(dice, nullptr);
  std::optional<dsp::Patch> rolled;
  view.onChange = [&](const dsp::Patch& p) { rolled = p; };
  // The dice may be disabled or roll nothing; only when a patch is rolled must its first four
  // macros match the original.
  if (dice->isEnabled()) dice->onClick();
  if (rolled) {
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(rolled->macro[k], patch.macro[k]);
  }
  EXPECT_TRUE(view.CurrentSound().getText().startsWith("CURRENT SOUND / Current sound"));

  // A macro with the expected name but switched off is just as unusable.
  dsp::Patch named = FactoryInstruments()[0].document.patch;
  named.macro[0].present = false;
  EXPECT_FALSE(Available(FactoryInstruments()[0].recipe.sections[0].controls[0], named));

  // Ordinary controls report their moves; the new value comes back with the owner's patch.
  visual_v2::ElasticControl* output = view.ControlView(static_cast<dsp::ControlId>(0));
  ASSERT_NE(output, nullptr);
  EXPECT_TRUE(output->isEnabled());
  dsp::ControlId movedId = dsp::kNoControl;
  view.onControl = [&](dsp::ControlId id, float) { movedId = id; };
  output->setValue(output->getMaximum(), juce::sendNotificationSync);
  EXPECT_EQ(movedId, 0);
  output->onContextClick();
  EXPECT_EQ(menus, 1);
  // An id that the shown recipe lacks has no control view.
  EXPECT_EQ(view.ControlView(static_cast<dsp::ControlId>(120)), nullptr);
}

TEST_F(ModellingViewTest, HeritageLayoutsShowOverTheCurrentSound) {
  for (const int index : {0, 1, 2}) {
    SCOPED_TRACE(index);
    ModellingView view(false);
    view.setSize(1300, 800);
    view.SetPatch(FactoryInstruments()[0].document.patch, "Nylon string");
    // Switches to layout-only mode showing heritage::Recipe(index), with its name as the heading
    // and the start button hidden.
    view.SetHeritageLayout(index);
    EXPECT_TRUE(view.LayoutOnly());
    EXPECT_EQ(view.ShownRecipe(), heritage::Recipe(index));
    EXPECT_EQ(view.Heading().getText(), juce::String(heritage::Recipe(index).name));
    EXPECT_FALSE(view.StartButton().isVisible());
    // Only layout 1 gives its first control a horizontal slider; the others are vertical.
    EXPECT_EQ(view.Sections()[0]->items[0]->control.getSliderStyle(),
              index == 1 ? juce::Slider::LinearHorizontal : juce::Slider::LinearVertical);
    EXPECT_TRUE(view.CurrentSound().getText().endsWith(kLayoutOnlySuffix));
    // Every panel of a heritage layout starts expanded.
    for (const auto& section : view.Sections()) EXPECT_TRUE(section->expanded);
    // A new sound never changes the shown layout.
    view.SetPatch(FactoryInstruments()[3].document.patch, "Trumpet");
    EXPECT_EQ(view.ShownRecipe(), heritage::Recipe(index));
  }
}

TEST_F(ModellingViewTest, ALayoutRecipeThatMatchesNothingCannotBeLoaded) {
  ModellingView view(true);
  view.setSize(900, 700);
  // The heritage slider panel matches no instrument, so the picker moves to the opened item and
  // the load button is disabled.
  view.SetLayoutRecipe(heritage::Recipe(0));
  EXPECT_EQ(view.Picker().getSelectedId(), kOpenedItemId);
  EXPECT_EQ(view.StartButton().getButtonText(), kLoadRecipeCaption);
  EXPECT_FALSE(view.StartButton().isEnabled());

  // A layout carrying an instrument's recipe shows that instrument again.
  view.SetLayoutRecipe(FactoryInstruments()[4].recipe);
  EXPECT_EQ(view.Picker().getSelectedId(), 5);
  EXPECT_TRUE(view.StartButton().isEnabled());
}

TEST_F(ModellingViewTest, OpenedRecipesShareOnePickerItemAndLoadTheirPatch) {
  ModellingView view(true);
  view.setSize(900, 700);
  int documents = 0;
  view.onDocument = [&](const io::PatchDocument&) { ++documents; };
  Recipe first = ExampleRecipe();
  first.name = "First";
  Recipe second = ExampleRecipe();
  second.name = "Second";
  view.SetRecipe(first, ExamplePatchText());
  view.SetRecipe(second, ExamplePatchText());
  // Two opened recipes add only one item beyond the study item, and the second recipe replaces the
  // first one's name.
  EXPECT_EQ(view.Picker().getNumItems(), static_cast<int>(kFactoryInstrumentCount) + 2);
  EXPECT_EQ(view.Picker().getText(), "Second");
  // SetRecipe shows the recipe without loading; only the click emits a document.
  EXPECT_EQ(documents, 0);
  EXPECT_TRUE(view.StartButton().isEnabled());
  view.StartButton().onClick();
  EXPECT_EQ(documents, 1);
  // Patch text that fails to parse throws std::runtime_error, and the picker keeps the previously
  // opened recipe.
  EXPECT_THROW(view.SetRecipe(first, "not a patch"), std::runtime_error);
  EXPECT_EQ(view.Picker().getText(), "Second");
}

TEST_F(ModellingViewTest, DiceRollsOnlyThePanelsUsableControls) {
  ModellingView view(false);
  view.setSize(1300, 800);
  view.SetHeritageLayout(0);
  const dsp::Patch before = FactoryInstruments()[0].document.patch;
  view.SetPatch(before, "Nylon string");
  ModellingView::SectionView& filter = *view.Sections()[2];  // CUTOFF, RESONANCE, ENV AMOUNT
  auto* dice = dynamic_cast<juce::Button*>(filter.actions.findChildWithID("model-panel-2-dice"));
  ASSERT_NE(dice, nullptr);
  std::optional<dsp::Patch> rolled;
  view.onChange = [&](const dsp::Patch& patch) { rolled = patch; };
  // With onChange set, the rolled patch goes to the owner, and at least one of panel 2's controls
  // must differ from before as read through dsp::ReadControl.
  dice->onClick();
  ASSERT_TRUE(rolled.has_value());
  bool panelMoved = false;
  for (const auto& item : filter.items)
    panelMoved |= dsp::ReadControl(*rolled, item->id) != dsp::ReadControl(before, item->id);
  EXPECT_TRUE(panelMoved);
  // Controls of other panels stay where they were.
  for (const auto& item : view.Sections()[3]->items)
    EXPECT_EQ(dsp::ReadControl(*rolled, item->id), dsp::ReadControl(before, item->id));

  // Without an owner the view takes the rolled sound itself.
  view.onChange = nullptr;
  dice->onClick();
  // The slider now shows the rolled value itself, which differs from the starting patch's value.
  EXPECT_NE(filter.items[0]->control.getValue(), dsp::ReadControl(before, filter.items[0]->id));
}

TEST_F(ModellingViewTest, PanelsRememberBeingCollapsed) {
  ModellingView view(true);
  view.setSize(900, 700);
  ASSERT_TRUE(view.Sections()[0]->expanded);
  EXPECT_FALSE(view.Sections()[1]->expanded);
  view.Sections()[0]->toggle.onClick();
  // A collapsed panel is 44 pixels high.
  EXPECT_EQ(view.Sections()[0]->getHeight(), 44);
  // Starting another instrument opens its first panel. Starting the nylon string again brings back
  // its collapsed panel, so the state is kept per recipe.
  view.Picker().setSelectedId(2, juce::sendNotificationSync);
  view.StartButton().onClick();
  EXPECT_TRUE(view.Sections()[0]->expanded);  // another recipe starts with its first open
  view.Picker().setSelectedId(1, juce::sendNotificationSync);
  view.StartButton().onClick();
  EXPECT_FALSE(view.Sections()[0]->expanded);
}

// In two or three columns a row takes its tallest panel's height, so collapsing a panel beside
// a taller one leaves its bounds as they were; the click must show the new state all the same.
TEST_F(ModellingViewTest, AHeritagePanelShowsItsStateAtOnceInEveryColumnCount) {
  struct Case {
    int width;
    int columns;
  };
  // Widths of 600, 900 and 1300 give one, two and three columns; a column is counted for each
  // panel at y 0.
  const Case cases[] = {{600, 1}, {900, 2}, {1300, 3}};
  for (const Case& c : cases) {
    for (const int layout : {0, 1, 2}) {
      ModellingView view(false);
      view.setSize(c.width, 800);
      view.SetPatch(FactoryInstruments()[0].document.patch, "Nylon string");
      view.SetHeritageLayout(layout);
      int columns = 0;
      for (const auto& section : view.Sections()) columns += section->getY() == 0 ? 1 : 0;
      ASSERT_EQ(columns, c.columns) << c.width;
      int unmoved = 0;
      for (std::size_t k = 0; k < view.Sections().size(); ++k) {
        SCOPED_TRACE(testing::Message()
                     << "width " << c.width << ", layout " << layout << ", panel " << k);
        ModellingView::SectionView& panel = *view.Sections()[k];
        ASSERT_FALSE(panel.items.empty());
        const juce::Rectangle<int> open = panel.getBounds();
        synthetic::Click(panel.toggle);
        ASSERT_FALSE(panel.expanded);
        // Counts panels whose bounds stay the same after collapsing, as happens beside a taller
        // panel in the same row.
        unmoved += panel.getBounds() == open ? 1 : 0;
        // The toggle caption starts with a plus when collapsed and with a minus when open.
        EXPECT_TRUE(panel.toggle.getButtonText().startsWith("+  "));
        for (const auto& item : panel.items) {
          EXPECT_FALSE(item->control.isVisible());
          EXPECT_FALSE(item->caption.isVisible());
        }
        synthetic::Click(panel.toggle);
        ASSERT_TRUE(panel.expanded);
        // Reopening restores the exact bounds, and every control must fit inside the panel.
        EXPECT_EQ(panel.getBounds(), open);
        EXPECT_TRUE(panel.toggle.getButtonText().startsWith("-  "));
        for (const auto& item : panel.items) {
          EXPECT_TRUE(item->control.isVisible());
          EXPECT_TRUE(item->caption.isVisible());
          EXPECT_TRUE(panel.getLocalBounds().contains(item->control.getBounds()));
        }
      }
      // Beside a taller panel the bounds stay: the case the framework alone would not redraw.
      if (c.columns > 1) {
        EXPECT_GT(unmoved, 0) << "width " << c.width << ", layout " << layout;
      }
    }
  }
}

TEST(ModellingRecipeFiles, ReadsARecipeWithItsSiblingOrSaysWhatIsWrong) {
  // createTempFile yields an unused name, which createDirectory then turns into the test folder.
  const juce::File folder = juce::File::createTempFile("vantorel-recipes");
  folder.createDirectory();
  const juce::File recipeFile = folder.getChildFile("study.vnmodel");
  const std::string text = ExampleRecipe().Serialize();
  recipeFile.replaceWithData(text.data(), text.size());
  const auto error = [&] {
    try {
      ReadRecipeFiles(recipeFile);
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  // Without the patch file the recipe names next to it, reading fails with kSiblingMissingMessage.
  EXPECT_EQ(error(), kSiblingMissingMessage);
  const juce::File sibling = folder.getChildFile(ExampleRecipe().patch);
  sibling.replaceWithData(ExamplePatchText().data(), ExamplePatchText().size());
  const RecipeFiles read = ReadRecipeFiles(recipeFile);
  EXPECT_EQ(read.recipe, ExampleRecipe());
  EXPECT_EQ(read.patchText, ExamplePatchText());
  // A sibling of 4 MiB plus one byte is reported with the same missing-sibling message.
  std::string big(4 * 1024 * 1024 + 1, ' ');
  sibling.replaceWithData(big.data(), big.size());
  EXPECT_EQ(error(), kSiblingMissingMessage);
  // A recipe one byte over kMaxRecipeBytes fails with the too-large message even with a sibling
  // present.
  big.resize(kMaxRecipeBytes + 1);
  recipeFile.replaceWithData(big.data(), big.size());
  EXPECT_EQ(error(), kRecipeTooLargeMessage);
  // A version 2 header is refused as unsupported.
  recipeFile.replaceWithText("VANTOREL_MODEL 2");
  EXPECT_EQ(error(), kRecipeUnsupportedMessage);
  folder.deleteRecursively();
}

TEST(ModellingLayout, HeaderRowsNeverGoNegative) {
  // Sweeps widths 0 to 1380 in steps of 23 and heights 0 to 391 in steps of 17, in both modes and
  // with and without info. No rectangle may have a negative size.
  for (int width = 0; width <= 1400; width += 23) {
    for (int height = 0; height <= 400; height += 17) {
      for (const bool layoutOnly : {false, true}) {
        for (const bool info : {false, true}) {
          const ModellingHeaderLayout l = LayoutModellingHeader(width, height, layoutOnly, info);
          for (const auto& r : {l.heading, l.save, l.info, l.open, l.startWith, l.picker, l.start,
                                l.description, l.currentSound, l.notes, l.scroll}) {
            ASSERT_GE(r.getWidth(), 0);
            ASSERT_GE(r.getHeight(), 0);
          }
          // Below a width of 24 the scroll area still keeps a width of 12.
          if (width < 24) {
            ASSERT_EQ(l.scroll.getWidth(), 12);
          }
        }
      }
    }
  }
  const ModellingHeaderLayout heritage = LayoutModellingHeader(1000, 700, true, false);
  // In layout-only mode at width 1000, save is 126 wide and info is 64.
  EXPECT_EQ(heritage.save.getWidth(), 126);
  EXPECT_EQ(heritage.info.getWidth(), 64);
  // At width 723 the heading spans 699, 24 less than the width, and save drops below it. One pixel
  // wider, save shares the heading's row.
  const ModellingHeaderLayout narrow = LayoutModellingHeader(723, 700, false, false);
  EXPECT_EQ(narrow.heading.getWidth(), 699);
  EXPECT_GT(narrow.save.getY(), narrow.heading.getY());
  const ModellingHeaderLayout wide = LayoutModellingHeader(724, 700, false, false);
  EXPECT_EQ(wide.save.getY(), wide.heading.getY());
}

TEST(ModellingLayout, PanelsFillUpToThreeColumnsOnlyForLayouts) {
  // Nine expanded items fill the 460 given, a collapsed panel is 44, and an expanded panel with no
  // items is 64.
  EXPECT_EQ(SectionLayoutHeight(9, 460, false, true), 460);
  EXPECT_EQ(SectionLayoutHeight(9, 460, false, false), 44);
  EXPECT_EQ(SectionLayoutHeight(0, 460, false, true), 64);
  const auto fixed = [](int height) { return [height](int, int) { return height; }; };
  // In layout mode with ample height, 1215 wide fits three columns of 200-high panels. Panel 1
  // sits beside panel 0 at y 0, and panel 3 starts the second row at 200 plus a 12 gap.
  EXPECT_EQ(PlacePanels(1215, 5000, true, 6, fixed(200)).panels[1].getY(), 0);
  EXPECT_EQ(PlacePanels(1215, 5000, true, 6, fixed(200)).panels[3].getY(), 212);  // 3 columns
  // With only 100 of height, the content width is 24 less at 1191 and two columns fit, so panel 2
  // starts the second row at 212.
  const PanelPlacement tight = PlacePanels(1215, 100, true, 6, fixed(200));
  EXPECT_EQ(tight.contentWidth, 1191);
  EXPECT_EQ(tight.panels[2].getY(), 212);  // 2 columns
  // Outside layout mode the panels stack in one column, 100 high plus the 12 gap.
  EXPECT_EQ(PlacePanels(1215, 5000, false, 3, fixed(100)).panels[1].getY(), 112);
  const PanelPlacement empty = PlacePanels(800, 600, false, 0, fixed(100));
  // No panels give a content height of zero.
  EXPECT_EQ(empty.contentHeight, 0);
}

}  // namespace
}  // namespace vantorel::desktop
