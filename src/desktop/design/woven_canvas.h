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
#include "desktop/foundation/text_stamps.h"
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

// What a frame of the woven canvas shows (the patch, the selection, what the pointer is over,
// the size and the surface theme) with the geometry and the painting that read only that. A
// plain value: a worker paints the still frame from a copy while the canvas goes on taking
// events on the message thread.
class WovenScene {
 public:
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
  // The explanation line under the title for the current state.
  juce::String ExplanationText() const;
  // The three still material layers' textures: behind, the surface, in front.
  using MaterialCaches = std::array<visual_v2::VolumeCache, 3>;
  // The still frame, its material drawn with these caches (filled where they do not hold them);
  // without the material's glows when asked (the frame under the moving glows while sound plays).
  void PaintFrame(juce::Graphics& g, MaterialCaches& caches, bool glows = true) const;

  dsp::Patch patch{};
  std::array<woven::Shape, dsp::kSourceCount> shapes{};
  std::size_t selectedSource = 0;
  juce::Point<float> dragTotal;
  int activeHandle = -1;
  int hoverHandle = -1;
  int armedHandle = -1;
  bool shiftHeld = false;
  woven::RibbonHit hoverRibbon;
  std::size_t dragSource = 0;
  bool design = false;
  bool wholeSound = false;
  bool wholeSoundAtPress = false;
  bool moved = false;
  bool reducedVisuals = false;
  float scopePeak = 0.0f;

  // Sound plays and no grip is held: the glows sway on every frame over a still frame drawn
  // without them.
  bool LiveFrames() const { return scopePeak > 0.0001f && activeHandle < 0; }

  // Where the frame's texts go: straight into it on the message thread. A copy of the scene that
  // a worker paints takes a pen of stamps instead (`SetTextsForWorker`), since no font may be
  // made or read off the message thread.
  visual_v2::TextPen textPen;
  // Sets every text of the still frame, as a picture of these device pixels at this physical
  // pixel scale shows it, into this scene's pen of stamps. Message thread.
  void SetTextsForWorker(juce::Rectangle<int> devicePixels, const juce::AffineTransform& transform);

 protected:
  // The size in display pixels, the surface theme and the rail's open arrows, as the canvas
  // last laid them out.
  int width_ = 0;
  int height_ = 0;
  ui::SurfaceTheme theme_ = ui::SurfaceTheme::Graphite;
  std::array<juce::Rectangle<float>, dsp::kSourceCount> arrows_{};

  std::array<ui::SoundAnchor, 5> Anchors(bool live) const;
  void PaintRail(juce::Graphics& g) const;
  void PaintGrips(juce::Graphics& g) const;
  // Which parts of the strands to paint: their soft glows, their lines, or both in their order.
  enum class StrandParts { kAll, kGlows, kLines };
  void PaintStrands(juce::Graphics& g, std::span<const ui::Point> outline, StrandParts parts) const;
  // Outside the design view the surface fades out at its sides: clips to that fade.
  void ClipToFadingEdges(juce::Graphics& g) const;
  // The strands under the fading edges of the surface outside the design view.
  void PaintClippedStrands(juce::Graphics& g, std::span<const ui::Point> outline,
                           StrandParts parts) const;
  // The frame in three layers: what lies under the material (rule, title, toggles, captions,
  // status), the material itself, and what lies over it (strands, dust, rail, header, grips,
  // explanation). While sound plays only the material moves.
  void PaintBelow(juce::Graphics& g) const;
  // Where the material's glow sits (its focus, sway included), how strong it is and whether a
  // drag reshapes the material, at the given time in seconds.
  struct Motion {
    float focus = 0.54f;
    float intensity = 0.0f;
    bool dragging = false;
  };
  Motion MaterialMotion(double seconds) const;
  // Paints the material layers as they stand at the given time; without glows when asked.
  void PaintMaterial(juce::Graphics& g, const std::vector<ui::Point>& outline, double seconds,
                     MaterialCaches& caches, bool glows = true) const;
  juce::Rectangle<float> GlowAreaAt(const std::vector<ui::Point>& outline, float focus) const;
  // Without the strands' glows when they went into the draft.
  void PaintAbove(juce::Graphics& g, const std::array<ui::SoundAnchor, 5>& anchors,
                  const std::vector<ui::Point>& outline, bool draft = false) const;
  // The three layers of material (behind, the surface, in front) for an outline, each with its
  // share of the glow, its opacity, whether it is drawn with reduced detail and the slot of its
  // caches.
  struct MaterialLayer {
    std::vector<ui::Point> outline;
    float glowShare = 0.0f;
    float opacity = 1.0f;
    bool reduced = false;
    std::size_t slot = 0;
  };
  std::vector<MaterialLayer> MaterialLayers(const std::vector<ui::Point>& outline) const;
  float GripRadius(woven::Handle handle) const;
  juce::Rectangle<float> GripNameBounds(woven::Handle handle) const;
};

// The weave view of the perform workspace: the sound as a shaded surface with a strand per
// present source, a rail of the sources, five grips, a this-source / whole-sound toggle and an
// across-sources selection that can become a relative macro. Drags edit through the weave model
// and go to the owner. Message thread.
class WovenCanvas : public juce::Component,
                    public juce::SettableTooltipClient,
                    public WovenScene,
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
  // The scene's flag, not the component's move callback.
  using WovenScene::moved;

  void SetPatch(const dsp::Patch& patch, std::size_t selectedSource, bool design);
  void SetWholeSound(bool whole);
  void SetReducedVisuals(bool reduced);
  void SetScope(std::span<const float> left, std::span<const float> right);
  double TakePaintMilliseconds();

  void UpdateHover(juce::Point<float> point);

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
  dsp::Patch dragStart{};
  std::array<float, 256> scopeLeft{};
  std::array<float, 256> scopeRight{};
  juce::Point<float> pressPoint;
  juce::Point<float> lastPoint;
  juce::Point<float> dragScale;
  bool ribbonPress = false;
  bool gestureOpen = false;
  double paintMsTotal = 0.0;
  int paintCount = 0;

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
  // Takes the material and the still frame the worker finished, if it has, and asks for the
  // exact frame, which only draws that frame while it still shows the state; true when it did.
  // The canvas polls this itself while it waits.
  bool CollectExactPicture();
  // True when the frame that the next paint at this physical pixel scale draws whole (the still
  // frame, or the frame under the glows while sound plays) is painted already for what the
  // canvas shows: that paint only draws it.
  bool FramePainted(float scale = 1.0f) const;
  // How many renders of an exact material are running on workers at this moment, over all
  // canvases: a canvas that is destroyed or given a newer picture leaves none of its own behind.
  static int MaterialRendersRunning();
  // The copy of the scene a worker paints the exact frame from at this physical pixel scale:
  // what the canvas shows, its texts set into stamps here. Message thread.
  WovenScene WorkerScene(float scale) const;

 private:
  void RefreshButtons();
  void SelectClicked(std::size_t source);
  void OpenClicked(std::size_t source);
  // The same while sound plays, the glows drawn from a kept picture of their light: they move
  // on every frame while the bodies hold still.
  void PaintLiveMaterial(juce::Graphics& g, const std::vector<ui::Point>& outline, double seconds);
  // The area the material's glows reach at the given time.
  juce::Rectangle<float> GlowArea(const std::vector<ui::Point>& outline, double seconds) const;
  // A frame while a drag reshapes the surface: the material and the strands' glows as a draft,
  // everything else exact.
  void PaintDragFrame(juce::Graphics& g);
  void timerCallback() override;
  // Lets go of the draft's images and textures once exact frames follow again.
  void ReleaseDraft();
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
  // The device pixels a layer of part of the canvas covers: the frame's own, shifted by whole
  // pixels, and the transform that paints the canvas's coordinates into them.
  struct LayerPixels {
    juce::Point<int> origin;
    int width = 0;
    int height = 0;
    juce::AffineTransform Transform(float scale) const;
  };
  static LayerPixels PixelsOf(juce::Rectangle<int> area, float scale);
  static void RenderLayer(CachedLayer& layer, std::uint64_t key, float scale,
                          juce::Rectangle<int> area,
                          const std::function<void(juce::Graphics&)>& painter);
  static void DrawLayer(juce::Graphics& g, const CachedLayer& layer, float scale);
  // Everything a still frame shows, folded into one number.
  std::uint64_t FrameKey(float scale) const;

  MaterialCaches stillCaches_;
  // What the worker renders for a changed picture: the material's caches, filled as the paint
  // would fill them, and the whole still frame painted from a copy of the scene with them (the
  // frame without the glows while sound plays), so the frame after it arrives only draws it.
  struct ExactPicture {
    MaterialCaches caches;
    CachedLayer frame;
    bool live = false;
    float scale = 1.0f;
  };
  ExactRendering exactRendering_ = ExactRendering::kBackgroundOnScreen;
  std::unique_ptr<jobs::Executor> worker_;
  jobs::Request<ExactPicture> materialJob_;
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
  MaterialCaches draftCaches_;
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
