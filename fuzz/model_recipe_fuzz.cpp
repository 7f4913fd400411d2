// Feeds arbitrary bytes to the model recipe reader. It may refuse the text, but only with a
// runtime error; a recipe it returns keeps every limit, and its written text reads back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string_view>

#include "desktop/browser/model_recipe.h"

namespace {

using namespace vantorel::desktop::modelling;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckRecipe(const Recipe& recipe) {
  Check(!recipe.name.empty() && recipe.name.size() <= kMaxRecipeFieldBytes);
  Check(recipe.patch.size() >= 9 && recipe.patch.ends_with(".vantorel"));
  Check(recipe.patch.find_first_of("/:\\") == std::string::npos);
  Check(!recipe.sections.empty() && recipe.sections.size() <= kMaxRecipeSections);
  std::set<unsigned> ids;
  for (const Section& section : recipe.sections) {
    Check(!section.title.empty() && section.title.size() <= kMaxRecipeTitleBytes);
    Check(!section.controls.empty());
    for (const Control& control : section.controls) {
      Check(vantorel::dsp::DescriptorFor(control.id) != nullptr);
      Check(ids.insert(control.id).second);
      Check(!control.label.empty() && control.label.size() <= kMaxRecipeTitleBytes);
      Check(control.macro.empty() != IsRelativeMacro(control.id));
    }
  }
  Check(ids.size() <= kMaxRecipeControls);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Recipe recipe;
  try {
    recipe = Recipe::Parse(text);
  } catch (const std::runtime_error&) {
    return 0;
  }
  CheckRecipe(recipe);
  Check(Recipe::Parse(recipe.Serialize()) == recipe);
  return 0;
}
