/*
 * Checks the heritage layout recipes that Recipe(index) returns. Indices 0 and 1 give their own
 * panels, and every other index, negative ones included, falls back to the signal-flow layout. A
 * second test walks every index below kHeritageLayoutCount. It requires each control to have a
 * descriptor, to appear only once and to carry no macro name, and it requires each recipe to
 * survive a Serialize/Parse round trip.
 */
#include "desktop/browser/heritage_recipes.h"

#include <gtest/gtest.h>

#include <set>

namespace vantorel::desktop::heritage {
namespace {

// Sums the controls over all sections; a recipe with no sections gives zero.
std::size_t ControlCount(const modelling::Recipe& recipe) {
  std::size_t count = 0;
  for (const auto& section : recipe.sections) count += section.controls.size();
  return count;
}

TEST(HeritageRecipes, EachIndexGivesItsPanelAndOthersTheSignalFlow) {
  struct Case {
    int index;
    const char* name;
    std::size_t controls;
  };
  // Indices 3 and -1 lie outside the layouts and must give exactly the recipe of index 2.
  const Case cases[] = {
      {0, "HERITAGE / SLIDER PANEL", 21}, {1, "HERITAGE / DUAL OSCILLATOR", 24},
      {2, "HERITAGE / SIGNAL FLOW", 24},  {3, "HERITAGE / SIGNAL FLOW", 24},
      {-1, "HERITAGE / SIGNAL FLOW", 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const modelling::Recipe recipe = Recipe(c.index);
    EXPECT_EQ(recipe.name, c.name);
    EXPECT_EQ(recipe.patch, kLayoutOnlyPatch);
    EXPECT_EQ(recipe.sections.size(), 6u);
    EXPECT_EQ(ControlCount(recipe), c.controls);
  }
  EXPECT_EQ(Recipe(3), Recipe(2));
}

TEST(HeritageRecipes, EveryRecipeUsesRealControlsOnceAndReadsBackFromItsText) {
  for (int index = 0; index < kHeritageLayoutCount; ++index) {
    SCOPED_TRACE(index);
    const modelling::Recipe recipe = Recipe(index);
    std::set<unsigned> ids;
    for (const auto& section : recipe.sections) {
      for (const auto& control : section.controls) {
        EXPECT_NE(dsp::DescriptorFor(control.id), nullptr) << control.id;
        EXPECT_TRUE(ids.insert(control.id).second) << control.id;
        EXPECT_TRUE(control.macro.empty());
      }
    }
    EXPECT_EQ(modelling::Recipe::Parse(recipe.Serialize()), recipe);
  }
}

}  // namespace
}  // namespace vantorel::desktop::heritage
