#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "desktop/design/design_history.h"
#include "desktop/design/design_mini_map.h"
#include "desktop/design/design_sound_canvas.h"
#include "desktop/modulation/modulation_matrix.h"
#include "dsp/patch.h"

namespace vantorel::desktop {

inline constexpr const char* kDesignLaunchpadId = "creative-design";
inline constexpr const char* kDesignMatrixId = "design-matrix-panel";
inline constexpr const char* kDesignHint = "Drag to explore  /  Fit shows all branches";
inline constexpr const char* kDesignSourcesCaption = "Sources";
inline constexpr const char* kDesignToolsExpanded = "TOOLS <";
inline constexpr const char* kDesignToolsCollapsed = "TOOLS >";
inline constexpr const char* kDesignNotesTitle = "Variation notes";
inline constexpr const char* kDesignRenameTitle = "Rename variation";
inline constexpr const char* kDesignNotesField = "Notes";
inline constexpr const char* kDesignNameField = "Name";
inline constexpr const char* kDesignTextFieldName = "text";
inline constexpr const char* kDesignSave = "SAVE";
inline constexpr const char* kDesignCancel = "CANCEL";
inline constexpr const char* kDesignRandomizeSubtitle = "New directions";
inline constexpr const char* kDesignMutateSubtitle = "Evolve branch";
inline constexpr const char* kDesignBpmSuffix = " BPM";

inline constexpr float kDesignZoomStep = 1.25f;
inline constexpr float kDesignZoomMin = 0.02f;
inline constexpr float kDesignZoomMax = 2.5f;

// The design view of the perform workspace: the design canvas with its mini map, Randomize and
// Mutate, history navigation, zoom, the tool rails, a BPM field and the source strip. It holds a
// whole copy of the patch; edits and requests go up through callbacks and the owner answers with
// SetPatch, SetHistory, SetHostTempo and ShowMatrix. The embedded modulation matrix opens over
// the canvas; its edits go up as patches unless the owner rewires its callbacks. Message thread.
class DesignLaunchpad : public juce::Component {
 public:
  // One of the four sound sources; its toggle state is the source's on switch.
  class SourceButton : public juce::TextButton {
   public:
    SourceButton(std::size_t sourceIndex, const juce::String& caption);
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    std::size_t source;
    bool selected = false;
  };

  // A rail tool: 0 MATRIX, 1 EXPRESSION, 4 FX, 5 NOTES, 6 ARP, 7 SEQ. Toggled while its panel is
  // open.
  class Tool : public juce::TextButton {
   public:
    Tool(int toolKind, const juce::String& caption);
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    int kind;
  };

  // 0 Randomize, 1 Mutate.
  class Action : public juce::TextButton {
   public:
    Action(int actionKind, const juce::String& caption);
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    int kind;
  };

  DesignLaunchpad();
  ~DesignLaunchpad() override;

  void SetPatch(const dsp::Patch& patch, std::size_t selectedSource);
  // The history must stay alive while shown; the owner passes it again after every change.
  void SetHistory(const DesignHistory& history);
  void SetHostTempo(double bpm);
  void ShowMatrix(bool shown);
  void SetToolsExpanded(bool expanded);
  void FocusSelection();
  void UpdateView();
  // Brings the view back to zoom 1 at the origin: a new exploration starts fitted.
  void ResetView();
  void EditText(bool notes);

  float Zoom() const { return zoom_; }
  juce::Point<float> Pan() const { return {panX_, panY_}; }
  bool ToolsExpanded() const { return toolsExpanded_; }
  bool MatrixShown() const { return matrixShown_; }
  const dsp::Patch& Patch() const { return patch_; }
  // The zoom as the readout shows it.
  juce::String ZoomText() const;
  // The hint's width in a zoom row of the given width on a launchpad of width w.
  static int HintWidth(int rowWidth, int w);

  DesignSoundCanvas& Canvas() { return canvas_; }
  DesignMiniMap& MiniMap() { return map_; }
  // Hidden until shown; its edits fire onPatch and its expression request onExpression until
  // the owner installs its own callbacks.
  ModulationMatrix& Matrix() { return matrix_; }
  Action& RandomizeButton() { return randomize_; }
  Action& MutateButton() { return mutate_; }
  juce::TextButton& PreviousButton() { return previous_; }
  juce::TextButton& NextButton() { return next_; }
  juce::TextButton& MixButton() { return mix_; }
  juce::TextButton& ToolsToggle() { return toolsToggle_; }
  juce::TextButton& AddSourceButton() { return addSource_; }
  juce::TextButton& ZoomOutButton() { return zoomOut_; }
  juce::TextButton& ZoomInButton() { return zoomIn_; }
  juce::TextButton& FitButton() { return fit_; }
  Tool& MatrixButton() { return matrixTool_; }
  Tool& ExpressionButton() { return expressionTool_; }
  Tool& FxButton() { return fxTool_; }
  Tool& NotesButton() { return notesTool_; }
  Tool& ArpButton() { return arpTool_; }
  Tool& SeqButton() { return seqTool_; }
  SourceButton& Source(std::size_t slot) { return sources_[slot]; }
  juce::Slider& BpmField() { return bpm_; }
  juce::Rectangle<int> ZoomReadout() const { return zoomReadout_; }
  juce::Rectangle<int> SourceStrip() const { return sourceStrip_; }

  std::function<void()> onRandomize;
  std::function<void()> onMutate;
  std::function<void()> onExpression;
  std::function<void()> onFx;
  std::function<void()> onArp;
  std::function<void()> onSeq;
  std::function<void()> onMix;
  std::function<void()> onAddSource;
  std::function<void(std::size_t)> onSource;
  std::function<void(std::uint64_t)> onSelect;
  std::function<void(std::uint64_t, juce::Component*)> onNodeMenu;
  std::function<void(std::uint64_t, const std::string&, bool)> onEditText;
  std::function<void(const dsp::Patch&)> onPatch;
  // The musician folded or unfolded the tools rail, so the canvas moved: panels the owner floats
  // over the canvas follow it.
  std::function<void()> onLayoutRequest;
  // MATRIX while the matrix is closed; the owner opens it (ShowMatrix) and takes keyboard focus
  // back. Without an owner MATRIX opens it itself.
  std::function<void()> onMatrixRequest;
  // A request to show the musician's own controls board instead of the design view.
  std::function<void()> onYourControls;
  std::function<void(dsp::ControlId, juce::Component*)> onControlMenu;

  void paint(juce::Graphics& g) override;
  void resized() override;

 private:
  void Prepare(juce::Button& button, const char* id, const char* tooltip);
  void Zoom(float zoom);
  void Fit();
  void ToggleMatrix();
  void StorePans(float panX, float panY);
  void UpdateNavigation();
  // The shell, panels and separators: static for a size, theme and rail state.
  void PaintHousing(juce::Graphics& g);
  // Renders the housing again when its size, scale, theme or rails changed.
  void EnsureHousing(float scale);

  DesignSoundCanvas canvas_;
  DesignMiniMap map_;
  ModulationMatrix matrix_;
  bool toolsExpanded_ = true;
  bool matrixShown_ = false;
  const DesignHistory* history_ = nullptr;
  std::uint64_t currentId_ = 0;
  std::uint64_t rootId_ = 0;
  dsp::Patch patch_{};
  std::size_t selectedSource_ = 0;
  float zoom_ = 1.0f;
  float panX_ = 0.0f;
  float panY_ = 0.0f;
  double hostTempo_ = 0.0;

  juce::Rectangle<int> sourceStrip_;
  juce::Rectangle<int> zoomRow_;
  juce::Rectangle<int> leftRail_;
  juce::Rectangle<int> rightRail_;
  juce::Rectangle<int> zoomReadout_;

  juce::Image housing_;
  float housingScale_ = 0.0f;
  ui::SurfaceTheme housingTheme_ = ui::SurfaceTheme::Graphite;
  bool housingTools_ = true;

  Action randomize_;
  Action mutate_;
  juce::TextButton previous_{"<"};
  juce::TextButton next_{">"};
  juce::TextButton mix_{"MIX"};
  juce::TextButton toolsToggle_{kDesignToolsExpanded};
  juce::TextButton addSource_{"+ SOURCE"};
  juce::TextButton zoomOut_{"-"};
  juce::TextButton zoomIn_{"+"};
  juce::TextButton fit_{"FIT"};
  Tool matrixTool_;
  Tool expressionTool_;
  Tool fxTool_;
  Tool notesTool_;
  Tool arpTool_;
  Tool seqTool_;
  std::array<SourceButton, 4> sources_;
  juce::Slider bpm_;

  JUCE_DECLARE_NON_COPYABLE(DesignLaunchpad)
};

}  // namespace vantorel::desktop
