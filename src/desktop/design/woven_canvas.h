#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "desktop/design/weave_model.h"
#include "desktop/foundation/draft_picture.h"
#include "desktop/foundation/layer_edit_helpers.h"
#include "desktop/foundation/material_painters.h"
#include "desktop/foundation/volume_cache.h"
#include "desktop/host/jobs.h"
#include "dsp/patch.h"
#include "ui/material_geometry.h"

namespace vantorel::desktop {

inline constexpr const char* kWovenTooltip =
    "Click a strand to select its source. Use the arrow to open its editor. Drag to shape the "
    "selected source. Shift selects across sources and Option gives finer control.";
inline constexpr const char* kWovenThisSource = "This source";
inline constexpr const char* kWovenWholeSound = "Whole sound";
inline constexpr const char* kWovenWholeSoundMoved = "Whole sound *";
inline constexpr const char* kWovenMapToMacro = "MAP TO RELATIVE MACRO";
inline constexpr const char* kWovenTitleSelecting = "SELECT A REGION";
inline constexpr const char* kWovenTitleDesign = "DESIGN / SOUND MATERIAL";
inline constexpr const char* kWovenTitlePerform = "PERFORM / SOUND MATERIAL";
inline constexpr const char* kWovenLive = "Live / stereo out";
inline constexpr const char* kWovenReady = "Ready / MIDI + QWERTY";
inline constexpr const char* kWovenHint =
    "SHIFT: SELECT ACROSS SOURCES / OPTION: FINE DRAG / DOUBLE-CLICK: DETAILS OR MACRO RESET";
inline constexpr const char* kWovenSourceHeader = "LIVE SOURCE / DRAG TO SHAPE";

// The weave view of the perform workspace: the sound as a shaded surface with a strand per
// present source, a rail of the sources, five grips, a this-source / whole-sound toggle and an
// across-sources selection that can become a relative macro. Drags edit through the weave model
// and go to the owner. Message thread.
class WovenCanvas : public juce::Component,
                    public juce::SettableTooltipClient,
                    private juce::Timer {
 public:
  // A rail button: the canvas paints its text, the button only its hover and focus.
  class RailAction : public juce::TextButton {
   public:
    RailAction();
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
  };

  WovenCanvas();
  ~WovenCanvas() override;

  void SetPatch(const dsp::Patch& patch, std::size_t selectedSource, bool design);
  void SetWholeSound(bool whole);
  void SetReducedVisuals(bool reduced);
  void SetScope(std::span<const float> left, std::span<const float> right);
  double TakePaintMilliseconds();

  bool Compact() const;
  juce::Rectangle<float> Source(std::size_t source) const;
  juce::Rectangle<float> Field() const;
  juce::Rectangle<float> ScopeBounds(bool whole) const;
  juce::Rectangle<float> MapButtonBounds() const;
  float AnchorValue(woven::Handle handle) const;
  juce::Point<float> Handle(woven::Handle handle) const;
  int HitHandle(juce::Point<float> point) const;
  woven::RibbonHit HitRibbon(juce::Point<float> point) const;
  static float StrandDepth(std::size_t source, float position);
  juce::Point<float> Point(std::size_t source, float position, float across) const;
  void UpdateHover(juce::Point<float> point);
  // The explanation line under the title for the current state.
  juce::String ExplanationText() const;

  std::function<void(std::size_t)> onOpenSource;
  std::function<void(std::size_t)> onSelectSource;
  std::function<void(std::size_t)> onAddSource;
  std::function<void()> onFilterClick;
  std::function<void(int)> onShowArea;
  std::function<void(bool)> onWholeSoundChange;
  std::function<void(woven::Handle)> onMapToMacro;
  std::function<void(const dsp::Patch&)> onPatchChange;
  std::function<void(dsp::ControlId, juce::Component*)> onControlMenuFallback;
  std::function<void(dsp::ControlId, juce::Component*)> onControlMenu;
  std::function<void(bool)> onGesture;

  std::array<RailAction, dsp::kSourceCount> selectButtons;
  std::array<RailAction, dsp::kSourceCount> openButtons;
  dsp::Patch patch{};
  dsp::Patch dragStart{};
  std::array<woven::Shape, dsp::kSourceCount> shapes{};
  std::array<float, 256> scopeLeft{};
  std::array<float, 256> scopeRight{};
  std::size_t selectedSource = 0;
  juce::Point<float> pressPoint;
  juce::Point<float> lastPoint;
  juce::Point<float> dragTotal;
  juce::Point<float> dragScale;
  int activeHandle = -1;
  int hoverHandle = -1;
  int armedHandle = -1;
  bool shiftHeld = false;
  woven::RibbonHit hoverRibbon;
  std::size_t dragSource = 0;
  bool design = false;
  bool wholeSound = false;
  bool wholeSoundAtPress = false;
  bool ribbonPress = false;
  bool moved = false;
  bool gestureOpen = false;
  bool reducedVisuals = false;
  double paintMsTotal = 0.0;
  int paintCount = 0;
  float scopePeak = 0.0f;

  void mouseMove(const juce::MouseEvent& event) override;
  void mouseExit(const juce::MouseEvent& event) override;
  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;
  void mouseDoubleClick(const juce::MouseEvent& event) override;
  void visibilityChanged() override;
  void paint(juce::Graphics& g) override;
  void resized() override;

  // What a frame changes while sound plays and nothing else moves: the strip the material's
  // glows can reach as they sway. Outside it such a frame equals the one before.
  juce::Rectangle<int> LiveArea() const;

  // The quick picture of the material painted while a drag reshapes it or patch changes from
  // elsewhere keep coming (empty otherwise).
  const visual_v2::DraftPicture& Draft() const { return draft_; }

  // How long patch changes from elsewhere must pause before the material is painted exactly.
  static constexpr int kSettleMilliseconds = 150;
  // True while patch changes from elsewhere (automation, a knob dragged on the board) follow one
  // another within the pause: frames paint the material as a draft meanwhile.
  bool DraftingChanges() const { return draftingChanges_; }
  // The changes have paused: the next frame paints the exact picture. Called by the canvas's
  // one-shot timer once no change arrived for the pause.
  void SettleChanges();

  // Where the exact material of a changed picture is rendered. On screen every frame must stay
  // within the editor's budget, and rendering the material at the largest size takes far longer:
  // a worker renders it while frames show the draft, and the frame after it arrives is exact.
  // Off screen (a snapshot, the gallery) no frame is watched, so the exact picture is painted at
  // once. The two ways paint the same exact picture.
  enum class ExactRendering {
    kBackgroundOnScreen,  // in the background while the canvas sits in a window on the desktop
    kBackground,          // always in the background
    kAtOnce,              // always within the frame that needs it
  };
  void SetExactRendering(ExactRendering rendering);
  // True while a worker renders the exact material and frames show the draft meanwhile.
  bool AwaitingExactPicture() const { return !materialJob_.Empty(); }
  // Takes the material the worker finished, if it has, and asks for the exact frame; true when
  // it did. The canvas polls this itself while it waits.
  bool CollectExactPicture();
  // How many renders of an exact material are running on workers at this moment, over all
  // canvases: a canvas that is destroyed or given a newer picture leaves none of its own behind.
  static int MaterialRendersRunning();

 private:
  std::array<ui::SoundAnchor, 5> Anchors(bool live) const;
  void RefreshButtons();
  void SelectClicked(std::size_t source);
  void OpenClicked(std::size_t source);
  void PaintRail(juce::Graphics& g);
  void PaintGrips(juce::Graphics& g);
  // Which parts of the strands to paint: their soft glows, their lines, or both in their order.
  enum class StrandParts { kAll, kGlows, kLines };
  void PaintStrands(juce::Graphics& g, std::span<const ui::Point> outline, StrandParts parts);
  // Outside the design view the surface fades out at its sides: clips to that fade.
  void ClipToFadingEdges(juce::Graphics& g) const;
  // The strands under the fading edges of the surface outside the design view.
  void PaintClippedStrands(juce::Graphics& g, std::span<const ui::Point> outline,
                           StrandParts parts);
  void PaintFrame(juce::Graphics& g);
  // The frame in three layers: what lies under the material (rule, title, toggles, captions,
  // status), the material itself, and what lies over it (strands, dust, rail, header, grips,
  // explanation). While sound plays only the material moves.
  void PaintBelow(juce::Graphics& g);
  // Where the material's glow sits (its focus, sway included), how strong it is and whether a
  // drag reshapes the material, at the given time in seconds.
  struct Motion {
    float focus = 0.54f;
    float intensity = 0.0f;
    bool dragging = false;
  };
  Motion MaterialMotion(double seconds) const;
  // Paints the material layers as they stand at the given time; without glows when asked; as a
  // draft (for a graphics context at a fraction of the resolution) while a drag goes on.
  void PaintMaterial(juce::Graphics& g, const std::vector<ui::Point>& outline, double seconds,
                     bool glows = true, bool draft = false);
  // The same while sound plays, the glows drawn from a kept picture of their light: they move
  // on every frame while the bodies hold still.
  void PaintLiveMaterial(juce::Graphics& g, const std::vector<ui::Point>& outline, double seconds);
  // The area the material's glows reach at the given time.
  juce::Rectangle<float> GlowArea(const std::vector<ui::Point>& outline, double seconds) const;
  juce::Rectangle<float> GlowAreaAt(const std::vector<ui::Point>& outline, float focus) const;
  // Without the strands' glows when they went into the draft.
  void PaintAbove(juce::Graphics& g, const std::array<ui::SoundAnchor, 5>& anchors,
                  const std::vector<ui::Point>& outline, bool draft = false);
  // A frame while a drag reshapes the surface: the material and the strands' glows as a draft,
  // everything else exact.
  void PaintDragFrame(juce::Graphics& g);
  void timerCallback() override;
  // Lets go of the draft's images and textures once exact frames follow again.
  void ReleaseDraft();
  // The three layers of material (behind, the surface, in front) for an outline, each with its
  // share of the glow, its opacity, whether it is drawn with reduced detail and its cache.
  struct MaterialLayer {
    std::vector<ui::Point> outline;
    float glowShare = 0.0f;
    float opacity = 1.0f;
    bool reduced = false;
    visual_v2::VolumeCache* cache = nullptr;
    visual_v2::VolumeCache* draftCache = nullptr;
  };
  std::vector<MaterialLayer> MaterialLayers(const std::vector<ui::Point>& outline);
  // True when a frame at this physical pixel scale must show the draft because a worker renders
  // the exact material: some still layer is not in its cache as it stands and the exact picture
  // is rendered in the background. Asks the worker for it, once per picture.
  bool AwaitExactMaterial(float scale);
  bool RendersInBackground() const;
  void StopMaterialRender();
  struct DraftScene;
  DraftScene MakeDraftScene(const std::vector<ui::Point>& outline, double seconds);
  // Takes the draft's small picture a worker finished, if it has; true when it did.
  bool CollectDraft();
  // Keeps the poll running while a worker renders for the canvas.
  void UpdateArrivalPoll();
  // A layer rendered once per frame key and drawn by its painted tiles only; it covers the
  // canvas or a part of it, whose top left corner is at `origin` in display pixels.
  struct CachedLayer {
    juce::Image image;
    std::vector<juce::Rectangle<int>> tiles;
    std::uint64_t key = 0;
    juce::Point<int> origin;
  };
  void RenderLayer(CachedLayer& layer, std::uint64_t key, float scale, juce::Rectangle<int> area,
                   const std::function<void(juce::Graphics&)>& painter);
  static void DrawLayer(juce::Graphics& g, const CachedLayer& layer, float scale);
  float GripRadius(woven::Handle handle) const;
  juce::Rectangle<float> GripNameBounds(woven::Handle handle) const;
  // Everything a still frame shows, folded into one number.
  std::uint64_t FrameKey(float scale) const;

  visual_v2::VolumeCache backCache_;
  visual_v2::VolumeCache mainCache_;
  visual_v2::VolumeCache frontCache_;
  // The exact material rendered on a worker: its three caches, filled as the paint would fill
  // them, and the key of the picture they were asked for.
  struct StillCaches {
    std::array<visual_v2::VolumeCache, 3> layers;
  };
  ExactRendering exactRendering_ = ExactRendering::kBackgroundOnScreen;
  std::unique_ptr<jobs::Executor> worker_;
  jobs::Request<StillCaches> materialJob_;
  std::uint64_t materialJobKey_ = 0;
  // Polls the worker while it renders: the result is taken on the message thread.
  struct ArrivalPoll : juce::Timer {
    std::function<void()> onTick;
    void timerCallback() override { onTick(); }
  };
  ArrivalPoll arrivalPoll_;
  // The draft's small picture of the newest state, painted by a second worker while frames
  // scale up the newest one ready, with the key of the state it shows.
  struct DraftSmall {
    juce::Image small;
    std::uint64_t key = 0;
  };
  std::unique_ptr<jobs::Executor> draftWorker_;
  jobs::Request<DraftSmall> draftJob_;
  juce::Image draftSmall_;
  std::uint64_t draftSmallKey_ = 0;
  // The draft's own textures, so a drag leaves the still bodies' caches as they were.
  std::array<visual_v2::VolumeCache, 3> draftCaches_;
  visual_v2::DraftPicture draft_;
  bool draftingChanges_ = false;
  bool paintedSinceChange_ = false;
  // A still frame (no live sound, no drag) is painted once and drawn back until its key changes.
  CachedLayer frame_;
  // While sound plays: the layers under and over the moving material, over the strip its glows
  // sway in.
  CachedLayer liveBelow_;
  // While sound plays: the whole frame with the material's glows left out.
  CachedLayer liveStill_;
  CachedLayer liveAbove_;
  // While sound plays: the light of the material's glows.
  visual_v2::GlowPicture liveGlow_;
};

}  // namespace vantorel::desktop
