#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/browser/model_recipe.h"
#include "desktop/design/panel_actions_rules.h"
#include "desktop/foundation/elastic_control.h"
#include "dsp/patch.h"
#include "io/patch_document.h"

// The modelling page: a starting-point picker (factory instruments, the plucked-body study or an
// opened recipe) and the shown recipe as collapsible panels of controls of the current sound.
// It keeps a copy of the patch, never takes the keyboard focus, and reports through callbacks.
namespace vantorel::desktop {

namespace modelling {

inline constexpr const char* kModellingViewId = "modelling-view";
inline constexpr const char* kModellingTitle = "MODELLING";
inline constexpr const char* kStartInstrumentCaption = "START INSTRUMENT";
inline constexpr const char* kLoadStudyCaption = "LOAD STUDY";
inline constexpr const char* kLoadRecipeCaption = "LOAD RECIPE";
inline constexpr const char* kOpenRecipeCaption = "OPEN RECIPE";
inline constexpr const char* kSavePatchCaption = "SAVE PATCH";
inline constexpr const char* kInfoShownCaption = "INFO -";
inline constexpr const char* kInfoHiddenCaption = "INFO +";
inline constexpr const char* kStartWithCaption = "START WITH";
inline constexpr const char* kStudyItem = "Original plucked-body study";
inline constexpr const char* kStudyDescription =
    "The original plucked-body study, with all of its layer controls.";
inline constexpr const char* kRecipeMessageTitle = "Model recipe";
inline constexpr const char* kOpenRecipeTitle = "Open a modelling recipe";
inline constexpr const char* kSiblingMissingMessage =
    "Sibling Vantorel patch is missing or too large";
inline constexpr const char* kUnusableHint =
    "\nStart this instrument to use its controls, or load a sound saved from it.";
inline constexpr const char* kCurrentSoundPrefix = "CURRENT SOUND / ";
inline constexpr const char* kCurrentSoundFallback = "Current sound";
inline constexpr const char* kLayoutOnlySuffix = "  |  Layout only / your sound stays intact.";
inline constexpr const char* kChooseStartSuffix =
    "  |  Choose a starting point, then start the instrument.";
inline constexpr int kStudyItemId = 1001;
inline constexpr int kOpenedItemId = 1002;
// The study's identity; factory instruments are 0 and up, any other sound -1.
inline constexpr int kStudyIdentity = -2;

// Whether the patch can honour a recipe control: ordinary controls always; a relative macro only
// when the patch's macro of that number is there and carries the name the recipe expects.
bool Available(const Control& control, const dsp::Patch& patch);

// The factory instrument a patch was started from, kStudyIdentity for the study, else -1.
int ModelIdentity(const dsp::Patch& patch);

// The study's recipe and patch text, read once from the embedded example.
const Recipe& ExampleRecipe();
const std::string& ExamplePatchText();

// A recipe file and the text of its sibling patch, as OPEN RECIPE reads them; throws the recipe
// reader's error, "Model recipe is too large" or the missing-sibling error.
struct RecipeFiles {
  Recipe recipe;
  std::string patchText;
};
RecipeFiles ReadRecipeFiles(const juce::File& recipeFile);

// The header's rectangles; every size is cut to what remains and never below 0.
struct ModellingHeaderLayout {
  juce::Rectangle<int> heading, save, info, open, startWith, picker, start, description,
      currentSound, notes, scroll;
};
ModellingHeaderLayout LayoutModellingHeader(int width, int height, bool layoutOnly, bool infoShown);

// A panel's height at a width: collapsed 44, expanded without items 64, else rows of cells.
int SectionLayoutHeight(int items, int width, bool compact, bool expanded);
// The number of cells in a panel's row.
int SectionColumns(int items, int width, bool compact);

// The panels' places inside the scrolling content.
struct PanelPlacement {
  std::vector<juce::Rectangle<int>> panels;
  int contentWidth = 0;
  int contentHeight = 0;
};
// `heightFor` gives a panel's height at a column width.
PanelPlacement PlacePanels(int scrollWidth, int scrollHeight, bool layoutOnly, int panelCount,
                           const std::function<int(int panel, int width)>& heightFor);

}  // namespace modelling

class ModellingView : public juce::Component {
 public:
  struct Item {
    dsp::ControlId id = dsp::kNoControl;
    std::string label, description, macro;
    visual_v2::ElasticControl control;
    juce::Label caption;
    explicit Item(dsp::ControlId controlId);
  };

  class SectionView : public juce::Component {
   public:
    SectionView();
    ~SectionView() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    int LayoutHeight(int width) const;

    PanelActions actions{kPanelActionsRules};
    juce::TextButton toggle;
    std::string title;
    std::string description;
    std::vector<std::unique_ptr<Item>> items;
    juce::Colour tint;
    bool compact = false;
    juce::Slider::SliderStyle sliderStyle = juce::Slider::LinearHorizontal;
    bool expanded = true;

   private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SectionView)
  };

  explicit ModellingView(bool withPicker);
  ~ModellingView() override;

  std::function<void(dsp::ControlId, float)> onControl;
  std::function<void(const dsp::Patch&)> onChange;
  std::function<void(dsp::ControlId, juce::Component*)> onControlMenu;
  std::function<void(const io::PatchDocument&)> onDocument;
  std::function<void()> onSavePatch;

  void SetPatch(const dsp::Patch& patch, const juce::String& name);
  void SetLayoutRecipe(modelling::Recipe shown);
  void SetHeritageLayout(int index);
  void SelectInstrument(int index);
  void SelectLegacyStudy();
  visual_v2::ElasticControl* ControlView(dsp::ControlId id);

  // Opens a recipe and its sibling patch text (OPEN RECIPE's step once a file is read); throws
  // the recipe or patch reader's error and then changes nothing.
  void SetRecipe(const modelling::Recipe& opened, const std::string& patchText);

  // For tests, the gallery and the window.
  const modelling::Recipe& ShownRecipe() const { return recipe; }
  bool LayoutOnly() const { return layoutOnly; }
  juce::ComboBox& Picker() { return picker; }
  juce::TextButton& StartButton() { return startButton; }
  juce::TextButton& InfoButton() { return infoButton; }
  juce::TextButton& SaveButton() { return saveButton; }
  juce::Label& Heading() { return heading; }
  juce::Label& CurrentSound() { return currentSound; }
  juce::Label& StartingDescription() { return startingDescription; }
  const std::vector<std::unique_ptr<SectionView>>& Sections() const { return sectionViews; }
  juce::Component& Content() { return content; }
  juce::Viewport& Scroll() { return scroll; }

  void paint(juce::Graphics& g) override;
  void resized() override;

 private:
  void ShowRecipe(const modelling::Recipe& shown, const std::string& patchText, int identity);
  void RefreshStartingPoint();
  void StartSelectedInstrument();
  void LoadExample();
  void OpenRecipe();
  void Rebuild();
  void RefreshControls();
  void AddOrRenameOpenedItem(const std::string& name);
  void ShowError(const juce::String& message);

  modelling::Recipe recipe;
  bool layoutOnly = false;
  juce::Slider::SliderStyle sliderStyle = juce::Slider::LinearHorizontal;
  bool withPicker = false;
  bool customRecipe = false;
  int selectedInstrument = -1;
  int shownIdentity = -1;
  int patchIdentity = -1;
  std::string shownPatchText;
  std::optional<modelling::Recipe> openedRecipe;
  std::string openedPatchText;
  dsp::Patch currentPatch{};
  juce::String soundName;
  juce::Viewport scroll;
  juce::Component content;
  std::vector<std::unique_ptr<SectionView>> sectionViews;
  std::map<std::string, bool> expandedStates;
  bool infoShown = false;
  juce::Label heading, startingDescription, currentSound, notes, startWith;
  juce::ComboBox picker;
  juce::TextButton startButton, openButton, saveButton, infoButton;
  std::unique_ptr<juce::FileChooser> chooser;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModellingView)
};

}  // namespace vantorel::desktop
