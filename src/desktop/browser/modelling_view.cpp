/*
 * Shows a modelling recipe as a scrollable grid of section panels, with one slider per recipe
 * control, wired to the sound the host passes in. SetPatch stores the current patch and runs
 * ModelIdentity to decide which recipe fits it: a factory instrument, the embedded study example
 * or a recipe opened from disk. ShowRecipe then runs Rebuild, RefreshControls and resized, in that
 * order. A slider for a gesture macro is enabled only while the current patch carries a macro of
 * the same name in that slot. Slider edits leave through onControl, and starting or loading a
 * sound leaves through onDocument. The members selectedInstrument, customRecipe, patchIdentity and
 * shownIdentity together track what the picker points at, what is shown and what the patch is.
 */
#include "desktop/browser/modelling_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "desktop/browser/heritage_recipes.h"
#include "desktop/browser/modelling_instruments.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/morph_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "dsp/control_access.h"
#include "dsp/control_catalogue.h"
#include "io/patch_file.h"
#include "vantorel_model_data.h"

namespace vantorel::desktop {
namespace modelling {
namespace {

constexpr int kHeaderRow = 36;
// Upper bound, 4 MiB, on the size of the .vantorel file that ReadRecipeFiles loads next to a
// recipe.
constexpr std::int64_t kMaxSiblingPatchBytes = std::int64_t{4} * 1024 * 1024;
constexpr int kCollapsedHeight = 44;
constexpr int kEmptyExpandedHeight = 64;
// Vertical distance between cell rows inside a panel. SectionLayoutHeight and SectionView::resized
// both use it, so the two must keep agreeing.
constexpr int kRowPitch = 132;
constexpr int kCompactCellPitch = 76;
constexpr int kCellPitch = 142;
constexpr int kMaxCellsPerRow = 8;
constexpr int kPanelGap = 12;
constexpr int kScrollBarThickness = 12;
// Minimum width per panel column. Only layout-only mode uses more than one column.
constexpr int kColumnWidth = 400;
constexpr float kUnusableAlpha = 0.45f;
// Layout-only panels take their colours in this order, so neighbours never share one.
constexpr unsigned kLayoutOnlyTints[] = {0, 1, 4, 2, 2, 3};

// Cuts a strip off the top or the bottom of area and returns it, shrinking area in place.
juce::Rectangle<int> Take(juce::Rectangle<int>& area, int amount, bool fromTop) {
  return fromTop ? area.removeFromTop(amount) : area.removeFromBottom(amount);
}

// The macro name is a fixed-size char array that may fill every byte with no terminator, so
// strnlen keeps the read inside the array.
std::string MacroName(const dsp::RelativeMacro& macro) {
  return std::string(macro.name, ::strnlen(macro.name, sizeof macro.name));
}

}  // namespace

// A control that is not a relative macro is always usable. For a macro control, the slot index is
// its id minus kControlMacro1. It is usable only if that slot is present and carries the exact
// name the recipe expects, so a recipe's gesture sliders are disabled on a patch built with
// different macros.
bool Available(const Control& control, const dsp::Patch& patch) {
  if (!IsRelativeMacro(control.id)) return true;
  const dsp::RelativeMacro& macro = patch.macro[control.id - dsp::kControlMacro1];
  return macro.present && MacroName(macro) == control.macro;
}

// Parsed once from data embedded in the binary and kept for the life of the program. If Parse
// throws, the static is left uninitialised and the next call tries again.
const Recipe& ExampleRecipe() {
  static const Recipe example = Recipe::Parse(
      std::string_view(VantorelModelData::plucked_body_vnmodel,
                       static_cast<std::size_t>(VantorelModelData::plucked_body_vnmodelSize)));
  return example;
}

const std::string& ExamplePatchText() {
  static const std::string text(
      VantorelModelData::plucked_body_vantorel,
      static_cast<std::size_t>(VantorelModelData::plucked_body_vantorelSize));
  return text;
}

// A factory match wins. Otherwise every macro control of the study example is checked: one missing
// or misnamed macro gives -1, and a full match gives kStudyIdentity. Controls with no macro name
// are skipped, so an example with no macro controls never matches.
int ModelIdentity(const dsp::Patch& patch) {
  if (const int instrument = InstrumentForPatch(patch); instrument >= 0) return instrument;
  int compared = 0;
  for (const Section& section : ExampleRecipe().sections) {
    for (const Control& control : section.controls) {
      if (control.macro.empty()) continue;
      if (!IsRelativeMacro(control.id)) continue;
      if (!Available(control, patch)) return -1;
      ++compared;
    }
  }
  return compared > 0 ? kStudyIdentity : -1;
}

// The recipe's size is checked before any read. Parse errors from Recipe::Parse pass straight to
// the caller. The recipe's patch field names a file in the same directory, and a sibling that is
// missing and one that is over the size cap both throw the same message.
RecipeFiles ReadRecipeFiles(const juce::File& recipeFile) {
  if (recipeFile.getSize() > static_cast<juce::int64>(kMaxRecipeBytes))
    throw std::runtime_error(kRecipeTooLargeMessage);
  RecipeFiles files{Recipe::Parse(recipeFile.loadFileAsString().toStdString()), {}};
  const juce::File sibling = recipeFile.getParentDirectory().getChildFile(
      juce::String::fromUTF8(files.recipe.patch.c_str()));
  if (!sibling.existsAsFile() ||
      sibling.getSize() > static_cast<juce::int64>(kMaxSiblingPatchBytes))
    throw std::runtime_error(kSiblingMissingMessage);
  files.patchText = sibling.loadFileAsString().toStdString();
  return files;
}

// The bounds start 12 px inside the component on every side. Layout-only mode puts save and info
// on the title row. Otherwise the picker row also holds the start button, and open, info and save
// sit on the title row only when the inner width is 700 or more. For example, width 600 gives an
// inner width of 576: that is neither wide nor very narrow, so the heading takes the whole first
// row and the buttons move to a second row.
ModellingHeaderLayout LayoutModellingHeader(int width, int height, bool layoutOnly,
                                            bool infoShown) {
  ModellingHeaderLayout l;
  auto area = juce::Rectangle<int>(0, 0, std::max(0, width), std::max(0, height)).reduced(12);
  auto header = area.removeFromTop(kHeaderRow);
  int notesHeight = 36;
  if (layoutOnly) {
    l.save = header.removeFromRight(126);
    header.removeFromRight(6);
    l.info = header.removeFromRight(64);
    header.removeFromRight(6);
    l.heading = header;
    l.description = area.removeFromTop(30);
    l.currentSound = area.removeFromTop(26);
    notesHeight = 28;
  } else {
    const bool wide = area.getWidth() > 699;
    const bool veryNarrow = area.getWidth() <= 519;
    // When narrow, the buttons take their own row under the heading. When wide, they share the
    // header row and the heading gets what is left to their left.
    auto buttons = wide ? header : area.removeFromTop(kHeaderRow);
    if (!wide) l.heading = header;
    l.save = buttons.removeFromRight(96);
    buttons.removeFromRight(6);
    l.info = buttons.removeFromRight(56);
    buttons.removeFromRight(6);
    l.open = buttons.removeFromRight(100);
    area.removeFromTop(12);
    if (wide) l.heading = buttons.withTrimmedRight(6);
    const int startWidth = veryNarrow ? 154 : 178;
    // Below 520 px the "start with" caption gets its own 22 px row, and the start button narrows
    // from 178 to 154 px.
    if (veryNarrow) l.startWith = area.removeFromTop(22);
    auto row = area.removeFromTop(kHeaderRow);
    if (!veryNarrow) {
      l.startWith = row.removeFromLeft(90);
      row.removeFromLeft(6);
    }
    l.start = row.removeFromRight(startWidth);
    row.removeFromRight(6);
    l.picker = row;
    area.removeFromTop(6);
    l.description = area.removeFromTop(28);
    l.currentSound = area.removeFromTop(24);
  }
  // Notes are cut from the bottom of the remaining area, so the scroll region shrinks by their
  // height.
  if (infoShown) l.notes = Take(area, notesHeight, false);
  const auto rest = area.withTrimmedTop(12).withTrimmedBottom(6);
  // The scroll region is widened by the scroll bar thickness, which puts its right edge back at
  // the component's edge and lets the bar use the 12 px margin. PlacePanels subtracts the same 12
  // px again.
  l.scroll = rest.withWidth(rest.getWidth() + kScrollBarThickness);
  return l;
}

// The width left after 24 px of padding, divided by the cell pitch, gives the column count. It is
// limited to between 1 and the item count, with at most 8. Example: width 500, not compact, gives
// 476 / 142 = 3, but with 2 items it stays 2. Zero items still give 1.
int SectionColumns(int items, int width, bool compact) {
  const int pitch = compact ? kCompactCellPitch : kCellPitch;
  return std::clamp((width - 24) / pitch, 1, std::max(1, std::min(items, kMaxCellsPerRow)));
}

// Example: 5 items in 3 columns make 2 rows, so the height is 64 + 2 × 132 = 328. A collapsed
// panel is always 44 px, whatever its items.
int SectionLayoutHeight(int items, int width, bool compact, bool expanded) {
  if (!expanded) return kCollapsedHeight;
  if (items <= 0) return kEmptyExpandedHeight;
  const int columns = SectionColumns(items, width, compact);
  const int rows = (items + columns - 1) / columns;
  return kEmptyExpandedHeight + kRowPitch * rows;
}

PanelPlacement PlacePanels(int scrollWidth, int scrollHeight, bool layoutOnly, int panelCount,
                           const std::function<int(int panel, int width)>& heightFor) {
  // Lays out panelCount panels in rows of `columns`. c is the content width minus the gaps between
  // columns. Column edges are found by integer division of cumulative offsets, so the widths add
  // up exactly to c. Example: width 812 and 3 columns give c = 788, edges at 0, 262, 525 and 788,
  // widths 262, 263 and 263, and x positions 0, 274 and 549.
  const auto place = [&](int contentWidth, int columns) {
    PanelPlacement p;
    p.contentWidth = contentWidth;
    const int c = contentWidth + kPanelGap - kPanelGap * columns;
    int y = 0;
    int rows = 0;
    for (int first = 0; first < panelCount; first += columns) {
      int rowHeight = 0;
      const int last = std::min(panelCount, first + columns);
      for (int i = first; i < last; ++i) {
        const int column = i - first;
        const int width = (column + 1) * c / columns - column * c / columns;
        // Every panel in a row is measured at its width, and all of them take the tallest height,
        // so the panels of one row line up.
        rowHeight = std::max(rowHeight, heightFor(i, std::max(0, width)));
      }
      for (int i = first; i < last; ++i) {
        const int column = i - first;
        const int x = column * c / columns + kPanelGap * column;
        const int width = (column + 1) * c / columns - column * c / columns;
        p.panels.emplace_back(x, y, std::max(0, width), rowHeight);
      }
      y += rowHeight + kPanelGap;
      ++rows;
    }
    // The gap added after the last row is removed again. No panels gives a height of 0.
    p.contentHeight = std::max(0, y - (rows > 0 ? kPanelGap : 0));
    return p;
  };
  // A trial placement decides whether a vertical scroll bar will show. If the content is taller
  // than the viewport, the content narrows by one bar thickness, with 180 px as the floor, and the
  // column count is worked out again from the narrower width. Outside layout-only mode there is
  // always one column.
  const int w = std::max(scrollWidth, 192) - kScrollBarThickness;
  const int estimate = layoutOnly && scrollWidth >= 412 ? std::clamp(w / kColumnWidth, 1, 3) : 1;
  int contentWidth = w;
  if (std::max(0, place(w, estimate).contentHeight - kPanelGap) > scrollHeight) {
    contentWidth = std::max(w - kScrollBarThickness, 180);
  }
  const int columns =
      layoutOnly && contentWidth >= kColumnWidth ? std::min(contentWidth / kColumnWidth, 3) : 1;
  return place(contentWidth, columns);
}

}  // namespace modelling

using namespace modelling;

namespace {

juce::Font ModelFont(float height, bool bold) {
  return MakeUiFont(height, bold);
}

// Keeps clicks on the component from taking keyboard focus, which is applied to every child of
// this view.
void NoFocus(juce::Component& component) {
  component.setWantsKeyboardFocus(false);
  component.setMouseClickGrabsKeyboardFocus(false);
}

juce::String Text(const std::string& text) {
  return juce::String::fromUTF8(text.c_str());
}

}  // namespace

// ---- items and panels ------------------------------------------------------------------------

ModellingView::Item::Item(dsp::ControlId controlId)
    : id(controlId), control(visual_v2::RoleFor(controlId)) {}

ModellingView::SectionView::SectionView() : tint(visual::Colour(0)) {
  addAndMakeVisible(actions);
  addAndMakeVisible(toggle);
  NoFocus(toggle);
  toggle.getProperties().set("quiet", true);
}

ModellingView::SectionView::~SectionView() = default;

// Delegates to SectionLayoutHeight so that PlacePanels and resized size the panel the same way.
int ModellingView::SectionView::LayoutHeight(int width) const {
  return SectionLayoutHeight(static_cast<int>(items.size()), width, compact, expanded);
}

// The toggle caption shows "-" when expanded and "+" when collapsed. The toggle leaves 120 px on
// the right for the actions strip. Cells use the same SectionColumns count that the height was
// computed from, and each cell holds a 26 px caption above a 100 px control, offset by kRowPitch
// per row.
void ModellingView::SectionView::resized() {
  toggle.setButtonText((expanded ? "-  " : "+  ") + Text(title));
  actions.setBounds(getWidth() - 102, 7, 90, 24);
  toggle.setBounds(8, 4, std::max(1, getWidth() - 120), 32);
  for (auto& item : items) {
    // Controls are hidden, not removed, while collapsed, so their values and callbacks survive a
    // toggle.
    item->control.setVisible(expanded);
    item->caption.setVisible(expanded);
  }
  if (!expanded || items.empty()) return;
  const int count = static_cast<int>(items.size());
  const int columns = SectionColumns(count, getWidth(), compact);
  const int cell = (getWidth() - 24) / columns;
  for (int i = 0; i < count; ++i) {
    const int x = 16 + (i % columns) * cell;
    const int top = kRowPitch * (i / columns);
    const int width = std::max(0, cell - 8);
    items[static_cast<std::size_t>(i)]->caption.setBounds(x, top + 62, width, 26);
    items[static_cast<std::size_t>(i)]->control.setBounds(x, top + 88, width, 100);
  }
}

// The panel is drawn one pixel smaller than the bounds and offset by half a pixel. The section
// description appears only when the panel is expanded, fitted to at most two lines under the
// toggle.
void ModellingView::SectionView::paint(juce::Graphics& g) {
  const auto bounds = getLocalBounds().toFloat();
  visual::Panel(g,
                juce::Rectangle<float>(0.5f, 0.5f, std::max(0.0f, bounds.getWidth() - 1.0f),
                                       std::max(0.0f, bounds.getHeight() - 1.0f)),
                tint);
  if (!expanded) return;
  g.setColour(PaletteColour(PaletteRole::MutedInk));
  g.setFont(ModelFont(11.0f, false));
  g.drawFittedText(Text(description), 16, 31, getWidth() - 32, 28, juce::Justification::centredLeft,
                   2);
}

// ---- the view ----------------------------------------------------------------------------------

ModellingView::ModellingView(bool picker_) : withPicker(picker_) {
  setComponentID(kModellingViewId);
  getProperties().set("layoutProtected", true);
  NoFocus(*this);
  for (juce::Component* child : std::initializer_list<juce::Component*>{
           &heading, &startingDescription, &currentSound, &notes, &startWith, &picker, &startButton,
           &openButton, &saveButton, &infoButton, &scroll}) {
    addAndMakeVisible(*child);
    NoFocus(*child);
  }
  heading.setFont(ModelFont(21.0f, true));
  startingDescription.setFont(ModelFont(13.0f, false));
  currentSound.setFont(ModelFont(12.0f, false));
  notes.setFont(ModelFont(12.0f, false));
  startWith.setFont(ModelFont(12.0f, true));
  for (juce::Label* label : {&heading, &startingDescription, &currentSound, &notes, &startWith})
    label->setBorderSize({});
  startWith.setText(kStartWithCaption, juce::dontSendNotification);
  heading.setColour(juce::Label::textColourId, PaletteColour(PaletteRole::Accent));
  startWith.setColour(juce::Label::textColourId, PaletteColour(PaletteRole::MutedInk));
  notes.setColour(juce::Label::textColourId, PaletteColour(PaletteRole::MutedInk));
  visual::Tint(startButton, visual::Colour(0));
  visual::Tint(openButton, visual::Colour(2));
  visual::Tint(saveButton, visual::Colour(3));
  startButton.setButtonText(kStartInstrumentCaption);
  openButton.setButtonText(kOpenRecipeCaption);
  saveButton.setButtonText(kSavePatchCaption);
  infoButton.setButtonText(kInfoHiddenCaption);
  scroll.setComponentID("model-scroll");
  content.setComponentID("model-content");
  scroll.setViewedComponent(&content, false);
  scroll.setScrollBarsShown(true, false, false, false);
  scroll.setScrollBarThickness(12);
  scroll.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::never);
  picker.setComponentID("model-instrument-picker");
  startButton.setComponentID("model-start-instrument");
  heading.setComponentID("model-title");
  startingDescription.setComponentID("model-starting-description");
  currentSound.setComponentID("model-current-sound");
  openButton.setComponentID("model-open-recipe");
  saveButton.setComponentID("model-save-patch");
  infoButton.setComponentID("model-info-toggle");
  picker.setTooltip(
      "Choose an instrument starting point, then press START INSTRUMENT. Choosing alone keeps "
      "your current sound.");
  startButton.setTooltip(
      "Start from the selected instrument. This replaces the current sound; Undo restores it.");
  openButton.setTooltip(
      "Open a .vnmodel view and its sibling .vantorel patch, then use LOAD RECIPE to hear it.");
  saveButton.setTooltip(
      "Use Vantorel's normal Save Patch, including the model's macros and routes.");
  infoButton.setTooltip("Show or hide the modelling recipe notes.");

  infoButton.onClick = [this] {
    infoShown = !infoShown;
    infoButton.setButtonText(infoShown ? kInfoShownCaption : kInfoHiddenCaption);
    resized();
  };
  startButton.onClick = [this] { StartSelectedInstrument(); };
  openButton.onClick = [this] { OpenRecipe(); };
  saveButton.onClick = [this] {
    if (onSavePatch) onSavePatch();
  };
  // Choosing an item only changes what would be started: the current sound is untouched until the
  // start button is pressed. The opened item clears the selection. In layout-only mode the study
  // and factory items are ignored. Factory item ids are index + 1, so id 0 (no selection) and ids
  // out of range return without refreshing.
  picker.onChange = [this] {
    const int id = picker.getSelectedId();
    if (id == kOpenedItemId) {
      selectedInstrument = -1;
    } else if (id == kStudyItemId) {
      if (layoutOnly) return;
      selectedInstrument = -1;
      picker.setSelectedId(kStudyItemId, juce::dontSendNotification);
    } else if (id >= 1) {
      const int index = id - 1;
      if (layoutOnly || index >= static_cast<int>(FactoryInstruments().size())) return;
      selectedInstrument = index;
      picker.setSelectedId(id, juce::dontSendNotification);
    } else {
      return;
    }
    RefreshStartingPoint();
  };

  // A view built without a picker gets no picker items and shows no recipe here.
  if (!withPicker) return;
  // Any exception from building the factory list or showing the first recipe ends up as text in
  // the notes label, with the start button disabled.
  try {
    const auto& instruments = FactoryInstruments();
    for (std::size_t i = 0; i < instruments.size(); ++i) {
      picker.addItem(Text(instruments[i].family + " / " + instruments[i].name),
                     static_cast<int>(i) + 1);
    }
    picker.addSeparator();
    picker.addItem(kStudyItem, kStudyItemId);
    // The first factory instrument is shown by default, with identity 0 and picker id 1.
    if (!instruments.empty()) {
      ShowRecipe(instruments.front().recipe, io::PatchFile::Serialize(instruments.front().document),
                 0);
      selectedInstrument = 0;
      picker.setSelectedId(1, juce::dontSendNotification);
      RefreshStartingPoint();
    }
  } catch (const std::exception& error) {
    heading.setText(kModellingTitle, juce::dontSendNotification);
    notes.setText(juce::String::fromUTF8(error.what()), juce::dontSendNotification);
    startButton.setEnabled(false);
  }
}

// Detaches the content from the viewport and drops any pending file chooser before the members go
// away.
ModellingView::~ModellingView() {
  scroll.setViewedComponent(nullptr, false);
  chooser.reset();
}

// Rebuild must run before RefreshControls, because RefreshControls walks the panels Rebuild
// creates. The view returns to the top, and resized places the new panels. The heading shows the
// recipe's own name only in layout-only mode.
void ModellingView::ShowRecipe(const Recipe& shown, const std::string& patchText, int identity) {
  recipe = shown;
  shownPatchText = patchText;
  shownIdentity = identity;
  heading.setText(layoutOnly ? Text(recipe.name) : juce::String(kModellingTitle),
                  juce::dontSendNotification);
  notes.setText(Text(recipe.note), juce::dontSendNotification);
  Rebuild();
  RefreshControls();
  scroll.setViewPosition(0, 0);
  resized();
}

// Three cases. With a factory selection, the start button starts that instrument. With the study
// item, it loads the embedded example. Otherwise it loads the opened recipe, and it is enabled
// only when an opened recipe and its patch text both exist.
void ModellingView::RefreshStartingPoint() {
  if (layoutOnly) {
    startingDescription.setText(Text(recipe.description), juce::dontSendNotification);
    return;
  }
  if (selectedInstrument >= 0) {
    startingDescription.setText(
        Text(FactoryInstruments()[static_cast<std::size_t>(selectedInstrument)].description),
        juce::dontSendNotification);
    startButton.setButtonText(kStartInstrumentCaption);
    startButton.setEnabled(true);
  } else if (picker.getSelectedId() == kStudyItemId) {
    startingDescription.setText(kStudyDescription, juce::dontSendNotification);
    startButton.setButtonText(kLoadStudyCaption);
    startButton.setEnabled(true);
  } else {
    startingDescription.setText(Text(openedRecipe ? openedRecipe->description : recipe.description),
                                juce::dontSendNotification);
    startButton.setButtonText(kLoadRecipeCaption);
    startButton.setEnabled(openedRecipe.has_value() && !openedPatchText.empty());
  }
}

// A negative selection means the study or opened item, which LoadExample handles. customRecipe is
// cleared so that a later SetPatch may swap in another factory recipe when the patch identity
// changes.
void ModellingView::StartSelectedInstrument() {
  if (layoutOnly) return;
  if (selectedInstrument < 0) {
    LoadExample();
    return;
  }
  const Instrument& instrument = FactoryInstruments()[static_cast<std::size_t>(selectedInstrument)];
  const io::PatchDocument document = instrument.document;
  customRecipe = false;
  ShowRecipe(instrument.recipe, io::PatchFile::Serialize(document), selectedInstrument);
  if (onDocument) onDocument(document);
}

// If neither branch applies, the patch text of whatever recipe is already shown is loaded.
// patchIdentity is updated before onDocument, so a SetPatch call that carries this same patch
// compares as unchanged.
void ModellingView::LoadExample() {
  if (picker.getSelectedId() == kStudyItemId) {
    customRecipe = true;
    ShowRecipe(ExampleRecipe(), ExamplePatchText(), -1);
  } else if (picker.getSelectedId() == kOpenedItemId && openedRecipe) {
    customRecipe = true;
    const Recipe opened = *openedRecipe;
    const std::string text = openedPatchText;
    ShowRecipe(opened, text, -1);
  }
  // A recipe shown without patch text, such as an unmatched layout recipe, sends nothing.
  if (shownPatchText.empty()) return;
  try {
    const io::PatchDocument document = io::PatchFile::Parse(shownPatchText);
    patchIdentity = ModelIdentity(document.patch);
    if (onDocument) onDocument(document);
  } catch (const std::exception& error) {
    ShowError(juce::String::fromUTF8(error.what()));
  }
}

void ModellingView::ShowError(const juce::String& message) {
  ShowThemedMessage(juce::MessageBoxIconType::WarningIcon, kRecipeMessageTitle, message);
}

// The chooser is kept as a member so the asynchronous dialog stays alive. The SafePointer makes
// the callback do nothing if the view was deleted first, and a cancelled dialog yields no existing
// file.
void ModellingView::OpenRecipe() {
  chooser = std::make_unique<juce::FileChooser>(kOpenRecipeTitle, juce::File(),
                                                juce::String("*") + kRecipeExtension, true);
  juce::Component::SafePointer<ModellingView> self(this);
  chooser->launchAsync(
      juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
      [self](const juce::FileChooser& done) {
        if (self == nullptr) return;
        const juce::File file = done.getResult();
        if (!file.existsAsFile()) return;
        try {
          const RecipeFiles opened = ReadRecipeFiles(file);
          self->SetRecipe(opened.recipe, opened.patchText);
        } catch (const std::exception& error) {
          self->ShowError(juce::String::fromUTF8(error.what()));
        }
      });
}

// Only one opened item exists: opening another recipe renames it in place and selects it.
void ModellingView::AddOrRenameOpenedItem(const std::string& name) {
  if (picker.indexOfItemId(kOpenedItemId) >= 0) {
    picker.changeItemText(kOpenedItemId, Text(name));
  } else {
    picker.addItem(Text(name), kOpenedItemId);
  }
  picker.setSelectedId(kOpenedItemId, juce::dontSendNotification);
}

// The patch text is parsed only to validate it. A parse failure throws before any state changes,
// leaving the view as it was. The opened recipe is shown, but no document is sent until LOAD
// RECIPE is pressed.
void ModellingView::SetRecipe(const Recipe& opened, const std::string& patchText) {
  io::PatchFile::Parse(patchText);
  openedRecipe = opened;
  openedPatchText = patchText;
  customRecipe = true;
  patchIdentity = ModelIdentity(currentPatch);
  selectedInstrument = -1;
  AddOrRenameOpenedItem(opened.name);
  ShowRecipe(opened, patchText, -1);
  RefreshStartingPoint();
}

// Identity -1 never changes the shown recipe. The study recipe is shown when the identity has just
// become the study one, or when a factory recipe was shown. A factory recipe is shown when the
// identity changed, or when a different factory recipe was shown and no custom recipe replaced it.
void ModellingView::SetPatch(const dsp::Patch& patch, const juce::String& name) {
  currentPatch = patch;
  soundName = name;
  if (withPicker && !layoutOnly) {
    const int identity = ModelIdentity(patch);
    const bool changed = identity != patchIdentity;
    if (identity == kStudyIdentity && (changed || !customRecipe)) {
      customRecipe = true;
      ShowRecipe(ExampleRecipe(), ExamplePatchText(), -1);
      selectedInstrument = -1;
      picker.setSelectedId(kStudyItemId, juce::dontSendNotification);
      RefreshStartingPoint();
    } else if (identity >= 0 && (changed || (!customRecipe && identity != shownIdentity))) {
      const Instrument& instrument = FactoryInstruments()[static_cast<std::size_t>(identity)];
      customRecipe = false;
      ShowRecipe(instrument.recipe, io::PatchFile::Serialize(instrument.document), identity);
      // The picker follows the patch only when the identity changed or nothing is selected, so a
      // choice the user made but has not started is kept.
      if (!(!changed && selectedInstrument >= 0) &&
          identity < static_cast<int>(FactoryInstruments().size())) {
        selectedInstrument = identity;
        picker.setSelectedId(identity + 1, juce::dontSendNotification);
        RefreshStartingPoint();
      }
    }
    patchIdentity = identity;
  }
  // Runs in every mode, including layout-only and pickerless views, so the slider values always
  // follow the patch.
  RefreshControls();
}

// The recipe is matched against the factory recipes by its serialized text, and a match is shown
// with that instrument's document. With no match, the patch text is reused if the same recipe is
// already shown or opened. Otherwise it stays empty, which leaves LOAD RECIPE disabled.
void ModellingView::SetLayoutRecipe(Recipe shown) {
  const std::string text = shown.Serialize();
  if (!layoutOnly) {
    const auto& instruments = FactoryInstruments();
    for (std::size_t i = 0; i < instruments.size(); ++i) {
      if (instruments[i].recipe.Serialize() != text) continue;
      customRecipe = false;
      patchIdentity = ModelIdentity(currentPatch);
      ShowRecipe(shown, io::PatchFile::Serialize(instruments[i].document), static_cast<int>(i));
      selectedInstrument = static_cast<int>(i);
      picker.setSelectedId(static_cast<int>(i) + 1, juce::dontSendNotification);
      RefreshStartingPoint();
      return;
    }
  }
  std::string patchText;
  // This compares with the recipe shown before ShowRecipe overwrites it below.
  if (recipe.Serialize() == text) {
    patchText = shownPatchText;
  } else if (openedRecipe && openedRecipe->Serialize() == text) {
    patchText = openedPatchText;
  }
  customRecipe = true;
  patchIdentity = ModelIdentity(currentPatch);
  selectedInstrument = -1;
  if (!layoutOnly) {
    openedRecipe = shown;
    openedPatchText = patchText;
    AddOrRenameOpenedItem(shown.name);
  }
  ShowRecipe(shown, patchText, -1);
  RefreshStartingPoint();
}

// Nothing in this view sets layoutOnly back to false. Index 1 gets horizontal sliders and every
// other index vertical ones. sliderStyle is set before SetLayoutRecipe because Rebuild reads it.
void ModellingView::SetHeritageLayout(int index) {
  layoutOnly = true;
  sliderStyle = index != 1 ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal;
  for (juce::Component* hidden :
       std::initializer_list<juce::Component*>{&startButton, &openButton, &picker, &startWith})
    hidden->setVisible(false);
  saveButton.setButtonText(kSavePatchCaption);
  saveButton.setTooltip("Save the current sound; use Layout to save a layout preset.");
  SetLayoutRecipe(heritage::Recipe(index));
}

// Only moves the picker and the description. Out-of-range indexes are ignored, and nothing is
// loaded.
void ModellingView::SelectInstrument(int index) {
  if (index < 0 || layoutOnly || index >= static_cast<int>(FactoryInstruments().size())) return;
  selectedInstrument = index;
  picker.setSelectedId(index + 1, juce::dontSendNotification);
  RefreshStartingPoint();
}

void ModellingView::SelectLegacyStudy() {
  if (layoutOnly) return;
  selectedInstrument = -1;
  picker.setSelectedId(kStudyItemId, juce::dontSendNotification);
  RefreshStartingPoint();
}

// Linear search over the shown panels. It returns nullptr when the shown recipe has no such
// control, and the pointer dies at the next Rebuild.
visual_v2::ElasticControl* ModellingView::ControlView(dsp::ControlId id) {
  for (auto& panel : sectionViews)
    for (auto& item : panel->items)
      if (item->id == id) return &item->control;
  return nullptr;
}

// Clearing sectionViews destroys the old panels. Expanded states are remembered per recipe name
// and section title across rebuilds. The default expands the first section, or every section in
// layout-only mode.
void ModellingView::Rebuild() {
  sectionViews.clear();
  for (std::size_t k = 0; k < recipe.sections.size(); ++k) {
    const Section& section = recipe.sections[k];
    auto panel = std::make_unique<SectionView>();
    panel->title = section.title;
    panel->description = section.description;
    panel->compact = layoutOnly;
    panel->sliderStyle = sliderStyle;
    const std::string key = recipe.name + "/" + section.title;
    const auto stored = expandedStates.find(key);
    panel->expanded = stored != expandedStates.end() ? stored->second : (k == 0 || layoutOnly);
    panel->setComponentID("model-section-" + juce::String(k));
    panel->toggle.setComponentID("model-section-toggle-" + juce::String(k));
    panel->toggle.setTooltip("Expand or collapse " + Text(section.title));
    SectionView* raw = panel.get();
    // The raw pointer stays valid because the panel owns the toggle whose callback holds it.
    panel->toggle.onClick = [this, raw, key] {
      raw->expanded = !raw->expanded;
      expandedStates[key] = raw->expanded;
      resized();
      // A panel of a multi-column row keeps the row's height when it collapses, so its bounds
      // may not change and the framework would not lay it out again: do it here.
      raw->resized();
      raw->repaint();
    };
    // Layout-only panels take their tint from the table, cycling every 6. Otherwise the section
    // index is the tint.
    panel->tint = visual::Colour(layoutOnly ? kLayoutOnlyTints[k % 6] : static_cast<unsigned>(k));
    for (const Control& control : section.controls) {
      auto item = std::make_unique<Item>(control.id);
      item->label = control.label;
      item->description = control.description;
      item->macro = control.macro;
      panel->addAndMakeVisible(item->caption);
      panel->addAndMakeVisible(item->control);
      NoFocus(item->caption);
      NoFocus(item->control);
      item->caption.setText(Text(control.label), juce::dontSendNotification);
      item->caption.setFont(ModelFont(12.0f, true));
      item->caption.setJustificationType(juce::Justification::centred);
      visual_v2::ElasticControl& slider = item->control;
      slider.setSliderStyle(sliderStyle);
      slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, layoutOnly ? 72 : 100, 22);
      const dsp::ControlId id = control.id;
      // A control without a descriptor keeps the slider's default range. Slider positions map
      // through the control's own normalising curve in both directions. Snapping clamps to the
      // descriptor's range and rounds integer controls to whole numbers. Double-click resets to
      // the descriptor default.
      if (const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(id)) {
        const bool integer = descriptor->scale == dsp::ControlScale::Integer;
        const double low = descriptor->minimum;
        const double high = descriptor->maximum;
        slider.setNormalisableRange(juce::NormalisableRange<double>(
            low, high,
            [id](double, double, double position) {
              return static_cast<double>(
                  dsp::ControlFromNormalized(id, static_cast<float>(position)));
            },
            [id](double, double, double value) {
              return static_cast<double>(dsp::ControlToNormalized(id, static_cast<float>(value)));
            },
            [low, high, integer](double, double, double value) {
              const double clamped = std::clamp(value, low, high);
              return integer ? std::round(clamped) : clamped;
            }));
        slider.setDoubleClickReturnValue(true, descriptor->default_value);
      }
      slider.setMouseDragSensitivity(400);
      slider.setComponentID("model-control-" + juce::String(static_cast<int>(id)));
      slider.getProperties().set("vantorelControl", static_cast<int>(id));
      Item* itemRaw = item.get();
      // Edits are forwarded only while the control is usable for the current patch.
      // RefreshControls sets values without notification, so refreshing never calls back here.
      slider.onValueChange = [this, itemRaw] {
        const Control c{itemRaw->id, itemRaw->label, itemRaw->description, itemRaw->macro};
        if (Available(c, currentPatch) && onControl)
          onControl(itemRaw->id, static_cast<float>(itemRaw->control.getValue()));
      };
      slider.onContextClick = [this, itemRaw] {
        const Control c{itemRaw->id, itemRaw->label, itemRaw->description, itemRaw->macro};
        if (Available(c, currentPatch) && onControlMenu)
          onControlMenu(itemRaw->id, &itemRaw->control);
      };
      panel->items.push_back(std::move(item));
    }
    panel->actions.Identify("model-panel-" + juce::String(k));
    // A rolled patch goes to the owner when onChange is set; otherwise the view applies it to
    // itself.
    panel->actions.onChange = [this](const dsp::Patch& rolled) {
      if (onChange) {
        onChange(rolled);
      } else {
        SetPatch(rolled, soundName);
      }
    };
    visual::Tint(*panel, panel->tint);
    content.addAndMakeVisible(*panel);
    sectionViews.push_back(std::move(panel));
  }
}

// Each control is enabled and its caption faded according to whether the current patch can honour
// it. Its value is read from the patch, and its tooltip gains the unusable hint when needed.
void ModellingView::RefreshControls() {
  int unusable = 0;
  for (auto& panel : sectionViews) {
    for (auto& item : panel->items) {
      const Control control{item->id, item->label, item->description, item->macro};
      const bool usable = Available(control, currentPatch);
      if (!usable) ++unusable;
      item->control.setEnabled(usable);
      item->caption.setAlpha(usable ? 1.0f : kUnusableAlpha);
      ConfigureTempoText(item->control, currentPatch, item->id);
      item->control.setValue(dsp::ReadControl(currentPatch, item->id), juce::dontSendNotification);
      item->control.updateText();
      const juce::String tooltip =
          Text(item->description) + (usable ? juce::String() : juce::String(kUnusableHint));
      item->control.setTooltip(tooltip);
      item->control.getProperties().set(layout_property::kBaseTooltip, tooltip);
    }
  }
  // DICE and LOCK act on exactly the controls the sound can honour.
  for (auto& panel : sectionViews) {
    std::vector<dsp::ControlId> usable;
    for (const auto& item : panel->items) {
      if (Available({item->id, item->label, item->description, item->macro}, currentPatch))
        usable.push_back(item->id);
    }
    panel->actions.SetControls(currentPatch, std::move(usable));
  }
  // The status line ends with the layout-only suffix in layout-only mode. Otherwise it ends with a
  // prompt to choose a start when any control is unusable, and with the recipe name when none is.
  const juce::String name = soundName.isEmpty() ? juce::String(kCurrentSoundFallback) : soundName;
  juce::String line = kCurrentSoundPrefix + name;
  if (layoutOnly) {
    line += kLayoutOnlySuffix;
  } else if (unusable > 0) {
    line += kChooseStartSuffix;
  } else {
    line += "  |  " + Text(recipe.name);
  }
  currentSound.setText(line, juce::dontSendNotification);
  currentSound.setTooltip(line);
}

void ModellingView::paint(juce::Graphics& g) {
  g.fillAll(PaletteColour(PaletteRole::Window));
}

void ModellingView::resized() {
  // Skips layout while the view has no size.
  if (getWidth() < 1 || getHeight() < 1) return;
  const ModellingHeaderLayout l =
      LayoutModellingHeader(getWidth(), getHeight(), layoutOnly, infoShown);
  heading.setBounds(l.heading);
  saveButton.setBounds(l.save);
  infoButton.setBounds(l.info);
  openButton.setBounds(l.open);
  startWith.setBounds(l.startWith);
  picker.setBounds(l.picker);
  startButton.setBounds(l.start);
  startingDescription.setBounds(l.description);
  currentSound.setBounds(l.currentSound);
  notes.setVisible(infoShown);
  notes.setBounds(l.notes);
  scroll.setBounds(l.scroll);
  // PlacePanels returns one rectangle per panel in section order, so index i of placement.panels
  // matches sectionViews[i].
  const PanelPlacement placement =
      PlacePanels(scroll.getWidth(), scroll.getHeight(), layoutOnly,
                  static_cast<int>(sectionViews.size()), [this](int panel, int width) {
                    return sectionViews[static_cast<std::size_t>(panel)]->LayoutHeight(width);
                  });
  content.setSize(placement.contentWidth, placement.contentHeight);
  for (std::size_t i = 0; i < sectionViews.size(); ++i) {
    sectionViews[i]->setBounds(placement.panels[i]);
  }
}

}  // namespace vantorel::desktop
