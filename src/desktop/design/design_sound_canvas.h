#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "desktop/design/design_graph.h"
#include "desktop/design/design_history.h"
#include "desktop/foundation/text_stamps.h"
#include "dsp/patch.h"

namespace vantorel::desktop {

inline constexpr const char* kDesignCanvasId = "design-sound-canvas";
inline constexpr const char* kDesignCanvasTooltip =
    "Select a sound to recall it. Randomize starts a new branch; Mutate continues this branch. "
    "Parameter edits stay on the selected variation. Drag a node to shape its filter; Shift "
    "shapes all sources. Drag empty space or scroll to explore.";
inline constexpr const char* kDesignCanvasHint =
    "Randomize starts a new branch. Mutate evolves the selected branch.";

// The zoomable graph of the design history: generations left to right, lanes top to bottom, a
// wave-shaped edge from every variation to its parent and a trailing wave at every branch end.
// It changes neither the history nor its own view: it reports through callbacks and its owner
// answers with SetPatch, SetHistory and SetView. Message thread; a shown canvas renders the
// waves of a new zoom or pan on its own worker threads and paints a draft of them meanwhile.
class DesignSoundCanvas : public juce::Component,
                          public juce::SettableTooltipClient,
                          private juce::AsyncUpdater {
 public:
  struct CachedNode {
    std::uint64_t id = 0;
    std::uint64_t parent = 0;
    std::uint32_t lane = 0;
    std::string label;
    std::string notes;
    DesignHistory::Preview preview;
    // The source names as they fit the label at the last layout (empty without a label).
    juce::String sourcesText;
    float sourcesWidth = 0.0f;
    juce::Point<float> position;
    juce::Point<float> tailEnd;
    bool hasEdge = false;
    bool hasTail = false;
    // Whether each wave can reach the canvas. Its geometry is built only when a frame needs its
    // picture: while a pan reuses the pictures, nothing is built again.
    bool edgeInView = false;
    bool tailInView = false;
    juce::Point<float> edgeFrom;
    design::WaveGeometry edge;
    design::WaveGeometry tail;
  };

  DesignSoundCanvas();
  ~DesignSoundCanvas() override;

  // The history must stay alive while shown; the owner passes it again after every change.
  void SetHistory(const DesignHistory& history);
  void UpdateLayout();
  void SetPatch(const dsp::Patch& patch, std::size_t selectedSource);
  // Stores the mono mix of the first 192 samples (missing samples count 0).
  void SetScope(std::span<const float> left, std::span<const float> right);
  void SetView(float zoom, float panX, float panY);

  // The pans that bring the current variation into view.
  juce::Point<float> FocusSelection() const;
  // The share of the world the graph area shows, per axis.
  juce::Point<float> VisibleFraction() const;
  float FitZoom() const;
  juce::Rectangle<float> GraphBounds() const;
  juce::Point<float> WorldSize() const;
  juce::Point<float> NodePosition(std::uint64_t id) const;
  // Empty for a node that carries no label at the current spacing.
  juce::Rectangle<float> LabelBounds(std::uint64_t id) const;
  juce::Rectangle<float> LabelBoundsAt(std::uint64_t id, juce::Point<float> at) const;
  // The id under the point, 0 for none.
  std::uint64_t Hit(juce::Point<float> point) const;
  bool HistoryChanged() const;
  bool TopologyChanged() const;
  // Where the current variation's live tail lies on the canvas with the scope as it stands
  // (empty when out of view; none when the canvas has not laid it out yet): a new scope changes
  // nothing else.
  std::optional<juce::Rectangle<int>> LiveTailArea() const;
  // The mean paint time since the last call, 0 when nothing was counted; starts counting anew.
  double TakePaintMilliseconds();

  float Zoom() const { return zoom_; }
  float PanX() const { return panX_; }
  float PanY() const { return panY_; }
  const std::vector<CachedNode>& CachedNodes() const { return cached_; }
  // How many cached waves hold a rendered image (edges and tails together).
  std::size_t RenderedWaves() const;
  // Whether waves of the view shown are still being rendered: the frame shows a draft of them.
  bool PicturesPending() const;
  // Waits until every wave the still picture needs is rendered and takes them in, so the next
  // frame is exact (for snapshots and tests; the window just repaints when they are ready).
  void SettlePictures();
  // Paints into g the still picture of what the canvas shows exactly as its worker is handed it
  // (its texts as stamps set here): what a test traces for font use off the message thread.
  void PaintWorkerStill(juce::Graphics& g);
  const design::GraphLayout& Layout() const { return layout_; }
  const DesignHistory::Preview& LivePreview() const { return livePreview_; }
  const std::array<float, kDesignPreviewPoints>& Scope() const { return scope_; }
  // The horizontal distance between generations.
  float GenerationSpacing() const;

  std::function<void(std::uint64_t)> onSelect;
  std::function<void(std::uint64_t)> onDoubleClick;
  std::function<void(std::uint64_t, juce::Component*)> onMenu;
  std::function<void(const dsp::Patch&)> onShape;
  std::function<void(float, float)> onView;
  // Paints what lies behind the canvas in local coordinates. An owner that sets it makes the
  // canvas opaque: its cached picture then carries the background and nothing behind it repaints.
  std::function<void(juce::Graphics&)> paintBackground;

  void paint(juce::Graphics& g) override;
  void resized() override;
  void mouseMove(const juce::MouseEvent& event) override;
  void mouseDown(const juce::MouseEvent& event) override;
  void mouseDrag(const juce::MouseEvent& event) override;
  void mouseUp(const juce::MouseEvent& event) override;
  void mouseDoubleClick(const juce::MouseEvent& event) override;
  void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

 private:
  struct Topology {
    std::uint64_t id;
    std::uint64_t parent;
    std::uint32_t lane;
    bool operator==(const Topology&) const = default;
  };

  float Generations() const;
  bool HasLabel(std::uint64_t id) const;
  float TailAmplitude() const;
  float EdgeAmplitude() const;
  // Whether a wave between the two points, swinging by the amplitude, can reach the canvas.
  bool Visible(juce::Point<float> from, juce::Point<float> to, float amplitude) const;
  // Rebuilds the cached nodes when the history or the view changed; true when it did.
  bool EnsureGeometry();
  void PaintRuler(juce::Graphics& g);
  // Everything but the current variation's live tail, its dot and label: ruler, edges, cached
  // tails, dots, labels and the hint. Cached: it changes with the history and the view only.
  void PaintStatic(juce::Graphics& g);
  // The current variation over the cached picture: marks, live tail, dot and label.
  void PaintCurrent(juce::Graphics& g);
  // The current variation's tail with the scope added, built at its place; invalid when none.
  design::WaveGeometry LiveTail() const;
  void PaintNode(juce::Graphics& g, const CachedNode& node);
  struct DotPicture {
    juce::Image image;
    float radius = 0.0f;
    bool current = false;
    float scale = 0.0f;
    ui::SurfaceTheme theme = ui::SurfaceTheme::Graphite;
  };
  // Renders a layer once per change of geometry, theme, size or display scale and reuses it.
  struct Layer {
    juce::Image image;
    float scale = 0.0f;
    ui::SurfaceTheme theme = ui::SurfaceTheme::Graphite;
    bool valid = false;
  };
  void PaintCached(juce::Graphics& g, Layer& layer, bool rebuild,
                   void (DesignSoundCanvas::*painter)(juce::Graphics&));
  // A cached wave rendered once into its own image, placed in pan-free coordinates: while only
  // the pan changes, a frame moves these images instead of stroking every wave again.
  // A wave's image is kept as narrow columns trimmed to the rows the wave touches, so a blit
  // skips the empty corners of a wave that climbs across lanes.
  struct Tile {
    juce::Image image;
    juce::Point<int> origin;  // physical pixels on the canvas at the pan it was rendered for
  };
  struct Sprite {
    std::vector<Tile> tiles;
    juce::Point<float> offset;  // the pan offset in physical pixels when it was rendered
    bool ready = false;
    bool queued = false;  // handed to the worker and not back yet
  };
  // What the ruler is drawn from.
  struct RulerView {
    juce::Rectangle<float> graph;
    juce::Point<float> world;
    float generations = 3.0f;
    float panX = 0.0f;
    juce::Colour outline;
    juce::Colour muted;
  };
  // A variation as the still picture shows it, resolved on the message thread.
  struct StillNode {
    juce::Point<float> position;
    juce::Point<float> edgeFrom;
    juce::Point<float> tailEnd;
    bool current = false;
    bool hasEdge = false;
    bool hasTail = false;
    bool edgeInView = false;
    bool tailInView = false;
    bool dotShown = false;
    bool notes = false;
    float radius = 0.0f;
    juce::Rectangle<float> label;
    juce::String name;
    juce::String sources;
  };
  // Everything the still picture is painted from, copied out of the canvas: the frame paints it
  // at once and a worker paints the same into an image of its own. Images are only read.
  struct StillScene {
    juce::Image background;  // physical pixels of the whole canvas, or invalid
    juce::Rectangle<int> bounds;
    float scale = 1.0f;
    juce::Point<float> panOffset;  // physical pixels
    RulerView ruler;
    ui::SurfaceTheme theme = ui::SurfaceTheme::Graphite;
    std::array<juce::Colour, 2> nodeColour;  // other, current
    juce::Colour text;
    juce::Colour muted;
    juce::Colour plate;
    std::vector<StillNode> nodes;
    std::vector<Sprite> edges;
    std::vector<Sprite> tails;
    bool hint = false;
    // Where the texts go: straight into a frame, or, for the worker's picture, the stamps the
    // message thread set them into (the worker makes no font).
    visual_v2::TextPen pen;
  };
  // Draws a node's dot; a frame that drafts puts its kept pictures instead.
  using DotPainter = std::function<void(juce::Graphics&, juce::Point<float>, bool, float)>;
  StillScene MakeStill(float scale);
  // The same for the worker's picture, its texts set into stamps here on the message thread.
  StillScene MakeWorkerStill(float scale);
  // The device pixels of the scene's picture.
  static juce::Rectangle<int> StillPixels(const StillScene& scene);
  // The scene's colours, theme and ruler, without nodes or pictures.
  StillScene StillStyle(float scale) const;
  StillNode MakeStillNode(const CachedNode& node, float spacing) const;
  // The dot painter of this frame: the kept pictures while drafting, none (exact) otherwise.
  DotPainter DraftDots();
  // The still picture in an image of its own, as the cached layer holds it.
  static juce::Image PaintStillImage(const StillScene& scene);
  static void PaintStill(juce::Graphics& g, const StillScene& scene, const DotPainter& draftDot);
  static void PaintRulerView(juce::Graphics& g, const RulerView& view,
                             const visual_v2::TextPen& pen);
  static void PaintSpriteAt(juce::Graphics& g, const Sprite& sprite, float scale,
                            juce::Point<float> panOffset);
  // A wave whose picture for this view is not rendered yet: the line of its spine.
  static void PaintDraftWaveOf(juce::Graphics& g, const StillScene& scene, const StillNode& node,
                               bool tail);
  static void PaintStillNode(juce::Graphics& g, const StillScene& scene, const StillNode& node,
                             const DotPainter& draftDot);
  // The background the owner paints, kept as an image of the whole canvas for the still picture.
  const juce::Image& Background(float scale);
  // Hands the still picture of the state shown to the worker (the frame blits it once back);
  // false when the state is not at rest and no picture was asked for.
  bool ComposeStill();
  // Whether the worker is painting the still picture of the state shown.
  bool StillComposing() const;
  // The still picture no longer shows the state: paint it again (and forget what is composed).
  void InvalidateStill();
  // What a worker needs to render one wave: copies only, nothing it shares with the canvas.
  struct WaveTask {
    std::uint64_t generation = 0;
    std::size_t index = 0;
    bool tail = false;
    juce::Point<float> from;
    juce::Point<float> to;
    DesignHistory::Preview preview;
    float amplitude = 0.0f;
    juce::Colour colour;
    float alpha = 1.0f;
    juce::Colour text;
    juce::Colour ground;
    float scale = 1.0f;
    juce::Point<float> offset;
    // When set, the task paints this still picture instead of a wave.
    std::shared_ptr<const StillScene> still;
    std::uint64_t stamp = 0;
  };
  struct RenderedWave {
    std::uint64_t generation = 0;
    std::size_t index = 0;
    bool tail = false;
    Sprite sprite;
    std::uint64_t stamp = 0;
    juce::Image still;  // the composed still picture, when the task was one
  };
  class WaveWorker;
  // What the sprites were rendered for; any difference renders them again.
  struct SpriteKey {
    float zoom = 0.0f;
    int width = 0;
    int height = 0;
    float scale = 0.0f;
    ui::SurfaceTheme theme = ui::SurfaceTheme::Graphite;
    bool operator==(const SpriteKey&) const = default;
  };
  // The distance in pixels the pan moves the world to the left and up.
  juce::Point<float> PanOffset() const;
  // Renders every visible wave that has no sprite yet. When exact, also renders again every
  // sprite whose pan moved it by a fraction of a pixel. While drafting the worker renders them
  // and the frame paints drafts in their place.
  // True when any picture changed or was handed to the worker.
  bool PrepareSprites(float scale, bool exact);
  static void RenderWave(const design::WaveGeometry& geometry, juce::Colour colour, float alpha,
                         juce::Colour text, juce::Colour ground, float scale,
                         juce::Point<float> offset, Sprite& sprite);
  void PaintSprite(juce::Graphics& g, const Sprite& sprite, float scale) const;
  // Drops every rendered wave. After anything but a zoom the next frame renders them exactly.
  void ResetSprites(bool exactly);
  // Whether a wave the canvas shows has no picture yet.
  bool WavesMissing() const;
  // A node's dot while the view moves: one picture per look, put on whole pixels.
  void PaintDraftDot(juce::Graphics& g, juce::Point<float> at, bool current, float radius);
  // Whether this frame may show drafts: a shown canvas whose zoom or pan changed. A canvas that
  // is hidden (snapshots, tests) or whose history, size, scale or theme changed renders exactly.
  bool Drafting() const;
  // Takes in the waves the worker finished for the current view; true when there were any.
  bool TakeRenderedWaves();
  void handleAsyncUpdate() override;

  const DesignHistory* history_ = nullptr;
  design::GraphLayout layout_;
  std::vector<Topology> topology_;
  std::vector<CachedNode> cached_;
  std::uint64_t cachedCurrent_ = 0;
  // The area the live tail covered when it was last painted.
  juce::Rectangle<int> paintedTail_;
  bool dirty_ = true;
  dsp::Patch patch_{};
  std::size_t selectedSource_ = 0;
  DesignHistory::Preview livePreview_;
  std::array<float, kDesignPreviewPoints> scope_{};
  float zoom_ = 1.0f;
  float panX_ = 0.0f;
  float panY_ = 0.0f;
  juce::Point<float> downPosition_;
  juce::Point<float> downPan_;
  dsp::Patch dragBase_{};
  bool panning_ = false;
  bool shaping_ = false;
  bool allSources_ = false;
  Layer layer_;
  std::vector<Sprite> edgeSprites_;
  std::vector<Sprite> tailSprites_;
  SpriteKey spriteKey_;
  bool changedLastFrame_ = false;
  // Counts every reset of the sprites, so that a wave rendered for an earlier view is dropped.
  std::uint64_t spriteGeneration_ = 0;
  // Set when the sprites were reset for anything but a zoom: the next frame renders exactly.
  bool renderExactly_ = true;
  // Set while a frame paints drafts: dots come from their pictures, not drawn afresh.
  bool draftFrame_ = false;
  std::vector<DotPicture> dots_;
  float paintScale_ = 1.0f;
  // Counts every change of what the still picture shows; a composed picture of an older count is
  // dropped. composing_ holds the count handed to the worker, 0 when none.
  std::uint64_t stillStamp_ = 1;
  std::uint64_t composing_ = 0;
  float composedScale_ = 1.0f;
  ui::SurfaceTheme composedTheme_ = ui::SurfaceTheme::Graphite;
  bool stillArrived_ = false;
  juce::Image background_;
  float backgroundScale_ = 0.0f;
  juce::Rectangle<int> backgroundBounds_;
  ui::SurfaceTheme backgroundTheme_ = ui::SurfaceTheme::Graphite;
  std::unique_ptr<WaveWorker> worker_;
  double paintMilliseconds_ = 0.0;
  std::uint32_t paintCount_ = 0;
};

}  // namespace vantorel::desktop
