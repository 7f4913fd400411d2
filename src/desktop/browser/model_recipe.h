#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/control_catalogue.h"

// A model recipe turns a patch into a modelling instrument's face: sections of existing controls
// with captions written for the model, and the sibling patch file it was made for. Plain values
// and a text form; no JUCE, so the reader can be fuzzed on its own.
namespace vantorel::desktop::modelling {

inline constexpr const char* kRecipeExtension = ".vnmodel";
inline constexpr const char* kRecipeHeaderWord = "VANTOREL_MODEL";
// The layout attribute that carries the text of the recipe the modelling workspace shows.
inline constexpr const char* kModelRecipeAttribute = "modelRecipe";
inline constexpr std::size_t kMaxRecipeBytes = 65536;
inline constexpr std::size_t kMaxRecipeFieldBytes = 1024;
inline constexpr std::size_t kMaxRecipeSections = 16;
inline constexpr std::size_t kMaxRecipeTitleBytes = 80;
inline constexpr std::size_t kMaxRecipeDescriptionBytes = 512;
inline constexpr std::size_t kMaxRecipeControls = 128;
inline constexpr std::size_t kMaxRecipeMacroBytes = 47;

inline constexpr const char* kRecipeTooLargeMessage = "Model recipe is too large";
inline constexpr const char* kRecipeEmptyMessage = "Empty model recipe";
inline constexpr const char* kRecipeUnsupportedMessage = "Unsupported model recipe";
inline constexpr const char* kRecipeSectionMessage = "Invalid model section";
inline constexpr const char* kRecipeSectionSizeMessage = "Invalid model section size";
inline constexpr const char* kRecipeControlMessage = "Invalid model control";
inline constexpr const char* kRecipeControlIdMessage = "Invalid or duplicate model control ID";
inline constexpr const char* kRecipeControlDescriptionMessage = "Invalid model control description";
inline constexpr const char* kRecipeMacroBindingMessage = "Invalid model macro binding";
inline constexpr const char* kRecipeMacroNameMessage = "A model macro must have an expected name";
inline constexpr const char* kRecipeFieldMessage = "Invalid model field";
inline constexpr const char* kRecipeUnknownFieldMessage = "Unknown model field";
inline constexpr const char* kRecipeUnexpectedDataMessage = "Unexpected model data";
inline constexpr const char* kRecipeIncompleteMessage = "Model recipe is incomplete";
inline constexpr const char* kRecipeSiblingMessage = "Model patch must be a sibling .vantorel file";
inline constexpr const char* kRecipeEmptySectionMessage = "Empty model section";

struct Control {
  dsp::ControlId id = dsp::kNoControl;
  std::string label;
  std::string description;
  // For the relative macros: the name the patch's macro must carry for the control to be usable.
  std::string macro;

  friend bool operator==(const Control&, const Control&) = default;
};

struct Section {
  std::string title;
  std::string description;
  std::vector<Control> controls;

  friend bool operator==(const Section&, const Section&) = default;
};

struct Recipe {
  std::string name;
  std::string patch;  // the sibling patch's bare file name
  std::string description;
  std::string note;
  std::vector<Section> sections;

  // Writes whatever the record holds; checks nothing.
  std::string Serialize() const;
  // A checked recipe, or std::runtime_error with one of the messages above. Never returns part
  // of a recipe.
  static Recipe Parse(std::string_view text);

  friend bool operator==(const Recipe&, const Recipe&) = default;
};

// Whether `id` is one of the eight relative macros, whose recipe controls name the macro.
constexpr bool IsRelativeMacro(unsigned id) {
  return id >= dsp::kControlMacro1 && id <= dsp::kControlMacro8;
}

}  // namespace vantorel::desktop::modelling
