/*
 * Draws the design history as a zoomable, pannable graph: each variation is a node, joined to its
 * parent by a wave drawn from its preview, with a tail after the nodes that end their lane and a
 * live tail on the current node that follows the scope. EnsureGeometry caches node positions,
 * labels and wave spans whenever the view or the history changes. PrepareSprites then renders the
 * waves into tiled sprites, either inline or, while the view moves, on WaveWorker threads. Once
 * every wave is in, ComposeStill has the worker paint a whole still picture, which frames blit
 * before PaintCurrent adds the live parts. A generation counter and a still stamp let late worker
 * results be dropped when the view or history has moved on.
 */
#include "desktop/design/design_sound_canvas.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "desktop/design/design_labels.h"
#include "desktop/design/weave_model.h"
#include "desktop/foundation/context_click.h"
#include "desktop/foundation/material_painters.h"
#include "desktop/foundation/surface_palette.h"

namespace vantorel::desktop {

namespace {

// Graph margins: GraphBounds takes 68 off the width (34 on each side) and 74 off the height (36
// above, 38 below).
constexpr float kLeftMargin = 34.0f;
constexpr float kTopMargin = 36.0f;
// World width of one generation at zoom 1; a world is at least this times Generations wide.
constexpr float kGeneration = 180.0f;
// World height of one layout row at zoom 1.
constexpr float kRowHeight = 88.0f;
// Height of the ruler strip: waves and nodes are clipped below it and Hit ignores points inside
// it.
constexpr float kRulerBottom = 23.0f;
constexpr float kHitRadius = 15.0f;
// When the generation spacing reaches this, every node gets a label; below it only the current
// node does.
constexpr float kLabelSpacing = 105.0f;
// A press on a node must move further than this before the drag starts shaping the patch.
constexpr float kShapeThreshold = 2.0f;
// World pixels a pan moves for each unit of wheel delta.
constexpr float kWheelStep = 240.0f;
constexpr visual_v2::TextFont kLabelFont{11.0f, false};

juce::Colour NodeColour(bool current) {
  // The current node takes the accent blue; every other node takes the palette's first colour.
  return current ? juce::Colour(design::kAccentBlue) : visual::Colour(0);
}

}  // namespace

// Renders waves into images of their own on threads that live as long as the canvas. The canvas
// hands over copies of what each wave is made of and takes the finished images back on the
// message thread; nothing else is shared. The threads start with the first task.
class DesignSoundCanvas::WaveWorker {
 public:
  // The callback runs on a worker thread while the lock is held, so it must not call back into the
  // worker; the canvas passes one that only posts an async update.
  explicit WaveWorker(std::function<void()> finished) : finished_(std::move(finished)) {}

  // stop_ is set and the queue cleared under the lock, so each thread leaves after at most the
  // task it is rendering; joining then waits for those.
  ~WaveWorker() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  // An empty batch neither wakes nor starts any thread.
  void Submit(std::vector<WaveTask> tasks) {
    if (tasks.empty()) return;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      for (WaveTask& task : tasks) queue_.push_back(std::move(task));
      if (threads_.empty()) {
        // Two threads bring a zoom step's waves in at about half the wait; more would crowd
        // out the audio and the rest of the editor.
        const unsigned count = std::clamp(std::thread::hardware_concurrency(), 2u, 3u) - 1u;
        for (unsigned t = 0; t < count; ++t) threads_.emplace_back([this] { Run(); });
      }
    }
    wake_.notify_all();
  }

  // Drops every task and result of an earlier generation: the view they were for is gone.
  void Forget(std::uint64_t generation) {
    const std::lock_guard<std::mutex> lock(mutex_);
    current_ = generation;
    std::erase_if(queue_, [generation](const WaveTask& t) { return t.generation != generation; });
    std::erase_if(done_,
                  [generation](const RenderedWave& r) { return r.generation != generation; });
  }

  // Swapping under the lock hands over every result so far and leaves the list empty for the next
  // batch.
  std::vector<RenderedWave> Take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<RenderedWave> taken;
    taken.swap(done_);
    return taken;
  }

  // Whether waves are queued or being rendered (a still picture on its way does not count).
  bool Busy() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return runningWaves_ > 0 || std::any_of(queue_.begin(), queue_.end(),
                                            [](const WaveTask& t) { return t.still == nullptr; });
  }

  // Blocks the caller until the queue is empty and no task is running; Run signals idle_ each time
  // it reaches that state.
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
  }

 private:
  // The lock is held only while waiting and moving tasks and results, and released while
  // rendering, so Submit, Take and Forget never wait for a render.
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      WaveTask task = std::move(queue_.front());
      queue_.pop_front();
      ++running_;
      const bool wave = task.still == nullptr;
      if (wave) ++runningWaves_;
      lock.unlock();
      // The stamp travels with the result; a nonzero stamp is how TakeRenderedWaves tells a still
      // picture from a wave.
      RenderedWave rendered{task.generation, task.index, task.tail, {}, task.stamp, {}};
      if (task.still != nullptr) {
        rendered.still = PaintStillImage(*task.still);
      } else {
        design::WaveGeometry geometry;
        geometry.Build(task.from, task.to, task.preview, task.amplitude, true);
        RenderWave(geometry, task.colour, task.alpha, task.text, task.ground, task.scale,
                   task.offset, rendered.sprite);
      }
      lock.lock();
      --running_;
      if (wave) --runningWaves_;
      // A result whose generation was forgotten while it rendered is dropped here.
      if (task.generation == current_) done_.push_back(std::move(rendered));
      // The canvas takes a batch in when the queue runs dry, or at least every few frames
      // while a long one is rendered.
      const auto now = std::chrono::steady_clock::now();
      const bool idle = queue_.empty() && running_ == 0;
      // Example: during a long batch a result finishing 50 ms after the last notice triggers one,
      // while one at 20 ms waits for a later result or for the queue to empty.
      if (idle || now - lastNotice_ > std::chrono::milliseconds(40)) {
        lastNotice_ = now;
        finished_();
      }
      if (idle) idle_.notify_all();
    }
  }

  std::function<void()> finished_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<WaveTask> queue_;
  std::vector<RenderedWave> done_;
  std::uint64_t current_ = 0;
  // Every task in progress counts here, still pictures included; runningWaves_ counts waves only
  // and feeds Busy.
  int running_ = 0;
  int runningWaves_ = 0;
  bool stop_ = false;
  std::chrono::steady_clock::time_point lastNotice_;
  std::vector<std::thread> threads_;
};

// The preview of the default patch is there from the start, so LiveTail has a wave before the
// first SetPatch.
DesignSoundCanvas::DesignSoundCanvas() {
  setComponentID(kDesignCanvasId);
  setTooltip(kDesignCanvasTooltip);
  design::Quiet(*this);
  livePreview_ = design::Preview(patch_);
}

DesignSoundCanvas::~DesignSoundCanvas() {
  // The threads go first: none may finish a wave into a canvas that is being torn down.
  worker_.reset();
  // Once the threads are joined no new update can be posted, so cancelling now drops any that is
  // still pending.
  cancelPendingUpdate();
}

// The layout is rebuilt at once, so hit testing and positions use the new history even before the
// next paint.
void DesignSoundCanvas::SetHistory(const DesignHistory& history) {
  history_ = &history;
  UpdateLayout();
  // dirty_ makes the next paint's EnsureGeometry recompute positions, labels and waves.
  dirty_ = true;
  repaint();
}

// topology_ keeps each node's id, parent and lane so TopologyChanged can tell when the layout
// itself must be rebuilt.
void DesignSoundCanvas::UpdateLayout() {
  topology_.clear();
  if (history_ == nullptr) {
    layout_ = {};
    return;
  }
  layout_.Update(*history_, {}, true);
  for (const DesignHistory::Node& node : history_->nodes)
    topology_.push_back({node.id, node.parent, node.lane});
}

// Only the preview and the patch the drag starts from change here; the history geometry is
// untouched, so dirty_ stays as it is.
void DesignSoundCanvas::SetPatch(const dsp::Patch& patch, std::size_t selectedSource) {
  patch_ = patch;
  selectedSource_ = selectedSource;
  livePreview_ = design::Preview(patch_);
  repaint();
}

void DesignSoundCanvas::SetScope(std::span<const float> left, std::span<const float> right) {
  bool changed = false;
  // Each scope point is the mean of the two channels; a missing sample counts as 0. Example: left
  // 0.4 and right 0.2 give 0.3.
  for (std::size_t i = 0; i < scope_.size(); ++i) {
    const float l = i < left.size() ? left[i] : 0.0f;
    const float r = i < right.size() ? right[i] : 0.0f;
    const float mixed = 0.5f * l + 0.5f * r;
    if (mixed != scope_[i]) {
      scope_[i] = mixed;
      changed = true;
    }
  }
  // A scope that did not change, or a canvas not on screen, needs no repaint.
  if (!changed || !isShowing()) return;
  // Only the live tail follows the sound: while the rest stands as last painted, the frame
  // repaints where the tail was and where it goes.
  const std::optional<juce::Rectangle<int>> tail = LiveTailArea();
  if (!tail.has_value()) {
    repaint();
    return;
  }
  // Repainting the union of the tail's old and new areas erases where the tail was and draws where
  // it is; if either is empty the other alone is repainted.
  const juce::Rectangle<int> area = tail->isEmpty()          ? paintedTail_
                                    : paintedTail_.isEmpty() ? *tail
                                                             : tail->getUnion(paintedTail_);
  if (!area.isEmpty()) repaint(area);
}

// Builds the current node's tail with half the scope added to its preview wave, so the live tail
// moves with the sound. Without a tail it returns invalid geometry.
design::WaveGeometry DesignSoundCanvas::LiveTail() const {
  design::WaveGeometry geometry;
  if (history_ == nullptr) return geometry;
  for (const CachedNode& node : cached_) {
    if (node.id != history_->current || !node.hasTail) continue;
    DesignHistory::Preview live = livePreview_;
    for (std::size_t i = 0; i < live.wave.size(); ++i) live.wave[i] += 0.5f * scope_[i];
    geometry.Build(node.position, node.tailEnd, live, TailAmplitude(), true);
    break;
  }
  return geometry;
}

namespace {

juce::Rectangle<int> TailArea(const design::WaveGeometry& tail, juce::Rectangle<int> canvas) {
  // Invalid geometry covers no area, so nothing is repainted for it.
  if (!tail.valid) return {};
  // Rounded out and grown by one pixel so antialiased edges are included, then clipped to the
  // canvas.
  return tail.bounds.getSmallestIntegerContainer().expanded(1).getIntersection(canvas);
}

}  // namespace

std::optional<juce::Rectangle<int>> DesignSoundCanvas::LiveTailArea() const {
  // While the geometry is stale, positions may move, so the caller repaints everything instead of
  // just the tail.
  if (history_ == nullptr || dirty_ || HistoryChanged()) return std::nullopt;
  return TailArea(LiveTail(), getLocalBounds());
}

void DesignSoundCanvas::SetView(float zoom, float panX, float panY) {
  // Geometry is marked for a rebuild only when zoom or pan really changed, though a repaint always
  // follows.
  if (zoom != zoom_ || panX != panX_ || panY != panY_) dirty_ = true;
  zoom_ = zoom;
  panX_ = panX;
  panY_ = panY;
  repaint();
}

juce::Rectangle<float> DesignSoundCanvas::GraphBounds() const {
  const auto w = static_cast<float>(getWidth());
  const auto h = static_cast<float>(getHeight());
  return {kLeftMargin, kTopMargin, std::max(w - 68.0f, 0.0f), std::max(h - 74.0f, 0.0f)};
}

// Columns to lay out: one per depth plus 1.25 for the last tail, at least 3. Example: maxDepth 0
// gives 3, maxDepth 5 gives 6.25.
float DesignSoundCanvas::Generations() const {
  return std::max(static_cast<float>(layout_.maxDepth) + 1.25f, 3.0f);
}

// The world fills the graph at zoom 1 unless the generations need more room. Example: a 600 by 300
// graph with 4 generations and 5 rows at zoom 1 gives 720 by 440.
juce::Point<float> DesignSoundCanvas::WorldSize() const {
  const juce::Rectangle<float> graph = GraphBounds();
  const float L = Generations();
  const auto rows = static_cast<float>(layout_.rows);
  const float W = std::max(zoom_ * std::max(graph.getWidth(), L * kGeneration), 1.0f);
  const float H = std::max(graph.getHeight(), zoom_ * rows * kRowHeight);
  return {W, H};
}

float DesignSoundCanvas::GenerationSpacing() const {
  // Screen pixels between generations. Example: a 720 wide world over 4 generations gives 180.
  return WorldSize().x / Generations();
}

juce::Point<float> DesignSoundCanvas::NodePosition(std::uint64_t id) const {
  const design::GraphLayout::Entry* entry = layout_.Find(id);
  // An id that is not laid out yields (0, 0).
  if (entry == nullptr) return {};
  const juce::Rectangle<float> graph = GraphBounds();
  const juce::Point<float> world = WorldSize();
  const float L = Generations();
  const auto rows = static_cast<float>(std::max(layout_.rows, 1));
  // Pan 0 to 1 slides the world through its overflow beyond the graph, so a world no larger than
  // the graph never moves.
  const float x = graph.getX() + (static_cast<float>(entry->depth) / L) * world.x -
                  panX_ * std::max(world.x - graph.getWidth(), 0.0f);
  const float y = graph.getY() + world.y * (entry->position + 0.5f) / rows -
                  panY_ * std::max(world.y - graph.getHeight(), 0.0f);
  return {x, y};
}

juce::Point<float> DesignSoundCanvas::VisibleFraction() const {
  const juce::Rectangle<float> graph = GraphBounds();
  const juce::Point<float> world = WorldSize();
  // The share of the world the graph shows on each axis, never above 1; the mini map sizes its
  // mark from this.
  return {std::min(graph.getWidth() / world.x, 1.0f),
          std::min(graph.getHeight() / std::max(world.y, 1.0f), 1.0f)};
}

float DesignSoundCanvas::FitZoom() const {
  const juce::Rectangle<float> graph = GraphBounds();
  const auto rows = static_cast<float>(layout_.rows);
  // Example: a graph 300 high with 5 rows gives 300 / 440 = 0.68; with no rows a single row is
  // assumed.
  const float tall = graph.getHeight() / std::max(rows * kRowHeight, kRowHeight);
  // Example: a graph 600 wide with 4 generations gives 600 / 720 = 0.83, and the smaller of the
  // two, 0.68, is the fit.
  const float wide =
      std::min(graph.getWidth() / std::max(graph.getWidth(), Generations() * kGeneration), 1.0f);
  // Never below 0.02, so a huge history still keeps a usable zoom.
  return std::max(std::min(tall, wide), 0.02f);
}

// Returns pans that bring the current node into a comfort band, keeping the present pan when it
// already lies inside. An axis with no overflow returns 0.
juce::Point<float> DesignSoundCanvas::FocusSelection() const {
  if (history_ == nullptr) return {};
  const juce::Point<float> at = NodePosition(history_->current);
  const juce::Rectangle<float> graph = GraphBounds();
  const juce::Point<float> world = WorldSize();
  float panX = 0.0f;
  const float X = world.x - graph.getWidth();
  if (X > 0.0f) {
    panX = panX_;
    const float left = graph.getX() + 20.0f;
    // The right edge leaves room for the tail and label: 35% of the graph width, at most 180
    // pixels.
    const float right =
        graph.getX() + graph.getWidth() - std::min(0.35f * graph.getWidth(), 180.0f);
    if (at.x < left)
      panX += (at.x - left) / X;
    else if (at.x > right)
      panX += (at.x - right) / X;
    panX = std::clamp(panX, 0.0f, 1.0f);
  }
  float panY = 0.0f;
  const float V = world.y - graph.getHeight();
  if (V > 0.0f) {
    panY = panY_;
    // The top edge keeps at most 38 pixels, or a quarter of the graph, free above the node for its
    // label.
    const float top = graph.getY() + std::min(0.25f * graph.getHeight(), 38.0f);
    const float bottom = graph.getY() + graph.getHeight() - 20.0f;
    if (at.y < top)
      panY += (at.y - top) / V;
    else if (at.y > bottom)
      panY += (at.y - bottom) / V;
    panY = std::clamp(panY, 0.0f, 1.0f);
  }
  return {panX, panY};
}

bool DesignSoundCanvas::HasLabel(std::uint64_t id) const {
  // When generations are closer than kLabelSpacing, only the current node keeps a label.
  return GenerationSpacing() >= kLabelSpacing || (history_ != nullptr && history_->current == id);
}

juce::Rectangle<float> DesignSoundCanvas::LabelBoundsAt(std::uint64_t id,
                                                        juce::Point<float> at) const {
  if (layout_.Find(id) == nullptr || !HasLabel(id)) return {};
  const float S = GenerationSpacing();
  const bool current = history_ != nullptr && history_->current == id;
  // Example: spacing 180 gives 150 wide and spacing 250 gives 170; the current node at narrow
  // spacing always gets 150.
  const float width =
      current && S < kLabelSpacing ? 150.0f : std::min(std::floor(S) - 30.0f, 170.0f);
  // PlaceLabel receives the canvas size and the ruler's bottom as its limits.
  return design::PlaceLabel(
      at, width, {static_cast<float>(getWidth()), static_cast<float>(getHeight())}, kRulerBottom);
}

juce::Rectangle<float> DesignSoundCanvas::LabelBounds(std::uint64_t id) const {
  return LabelBoundsAt(id, NodePosition(id));
}

// The nearest dot within kHitRadius wins; failing that, the first label containing the point. 0
// means no node, and points in the ruler strip or below the canvas always give 0.
std::uint64_t DesignSoundCanvas::Hit(juce::Point<float> point) const {
  if (history_ == nullptr || point.y < kRulerBottom || point.y > static_cast<float>(getHeight()))
    return 0;
  std::uint64_t nearest = 0;
  float best = kHitRadius;
  for (const DesignHistory::Node& node : history_->nodes) {
    if (layout_.Find(node.id) == nullptr) continue;
    const float distance = NodePosition(node.id).getDistanceFrom(point);
    if (distance < best) {
      best = distance;
      nearest = node.id;
    }
  }
  if (nearest != 0) return nearest;
  const auto w = static_cast<float>(getWidth());
  for (const DesignHistory::Node& node : history_->nodes) {
    const juce::Point<float> at = NodePosition(node.id);
    // Uses the same edges that decide whether a dot is shown, so a hidden node's label cannot be
    // hit.
    if (layout_.Find(node.id) == nullptr || at.x < 8.0f || at.x > w - 18.0f) continue;
    if (LabelBoundsAt(node.id, at).contains(point)) return node.id;
  }
  return 0;
}

// Compares in order of the nodes, so the same nodes in a new order also count as a change.
bool DesignSoundCanvas::TopologyChanged() const {
  if (history_ == nullptr) return !topology_.empty();
  if (history_->nodes.size() != topology_.size()) return true;
  for (std::size_t i = 0; i < topology_.size(); ++i) {
    const DesignHistory::Node& node = history_->nodes[i];
    if (!(topology_[i] == Topology{node.id, node.parent, node.lane})) return true;
  }
  return false;
}

// Broader than TopologyChanged: also labels, notes, previews and which node is current, since all
// of these are painted.
bool DesignSoundCanvas::HistoryChanged() const {
  if (history_ == nullptr) return !cached_.empty();
  if (history_->nodes.size() != cached_.size() || history_->current != cachedCurrent_) return true;
  for (std::size_t i = 0; i < cached_.size(); ++i) {
    const DesignHistory::Node& node = history_->nodes[i];
    const CachedNode& copy = cached_[i];
    if (node.id != copy.id || node.parent != copy.parent || node.lane != copy.lane ||
        node.label != copy.label || node.notes != copy.notes ||
        node.preview.sources != copy.preview.sources ||
        node.preview.source != copy.preview.source || node.preview.wave != copy.preview.wave)
      return true;
  }
  return false;
}

double DesignSoundCanvas::TakePaintMilliseconds() {
  // Mean paint time since the last call, or 0 when nothing was painted; the totals start over.
  const double mean = paintCount_ == 0 ? 0.0 : paintMilliseconds_ / paintCount_;
  paintMilliseconds_ = 0.0;
  paintCount_ = 0;
  return mean;
}

float DesignSoundCanvas::TailAmplitude() const {
  const float graphHeight = GraphBounds().getHeight();
  // A history of a single node gets a larger tail: 24% of the graph height, at most 68.
  if (history_ != nullptr && history_->nodes.size() == 1)
    return std::min(0.24f * graphHeight, 68.0f);
  // Example: a graph 226 high gives 32.3, capped at 27.
  return std::min(graphHeight / 7.0f, 27.0f);
}

float DesignSoundCanvas::EdgeAmplitude() const {
  return std::min(0.125f * GraphBounds().getHeight(), 25.0f);
}

// Returns true when it rebuilt, so paint knows the cached picture is out of date.
bool DesignSoundCanvas::EnsureGeometry() {
  if (history_ == nullptr) return false;
  const bool historyChanged = HistoryChanged();
  if (!dirty_ && !historyChanged) return false;
  // Layout is rebuilt only when ids, parents or lanes changed; new labels or previews keep the
  // layout as it is.
  if (TopologyChanged()) UpdateLayout();
  const juce::Rectangle<float> graph = GraphBounds();
  const float S = GenerationSpacing();
  // Measuring the source names is the costly part of a label: a pan keeps every width, so the
  // texts fitted at the last layout are taken over wherever name and width are unchanged.
  std::vector<CachedNode> previous;
  previous.swap(cached_);
  cached_.reserve(history_->nodes.size());
  for (const DesignHistory::Node& node : history_->nodes) {
    CachedNode copy;
    copy.id = node.id;
    copy.parent = node.parent;
    copy.lane = node.lane;
    copy.label = node.label;
    copy.notes = node.notes;
    copy.preview = node.preview;
    copy.position = NodePosition(node.id);
    if (HasLabel(node.id)) {
      copy.sourcesWidth = LabelBoundsAt(node.id, copy.position).getWidth();
      const std::size_t index = cached_.size();
      const bool same = index < previous.size() && previous[index].id == node.id &&
                        previous[index].sourcesWidth == copy.sourcesWidth &&
                        previous[index].preview.sources == node.preview.sources;
      // Example: a pan keeps the same widths, so every node reuses its fitted text; a zoom that
      // changes the spacing measures it again.
      copy.sourcesText = same ? previous[index].sourcesText
                              : design::FitSources(node.preview.sources, design::Font(11.0f, false),
                                                   copy.sourcesWidth);
    }
    cached_.push_back(std::move(copy));
  }
  // A linear search, run once for each node below.
  const auto find = [this](std::uint64_t id) -> const CachedNode* {
    for (const CachedNode& node : cached_)
      if (node.id == id) return &node;
    return nullptr;
  };
  const float edgeAmplitude = EdgeAmplitude();
  const float tailAmplitude = TailAmplitude();
  const bool single = cached_.size() == 1;
  for (CachedNode& node : cached_) {
    // A node with a child in its own lane continues into that child's edge, so only nodes that end
    // a lane get a tail.
    const bool continued = std::any_of(cached_.begin(), cached_.end(), [&](const CachedNode& n) {
      return n.lane == node.lane && n.parent == node.id && n.id != node.id;
    });
    // Only a parent still in the history gives an edge; a root or orphan starts bare.
    if (const CachedNode* parent = node.parent != 0 ? find(node.parent) : nullptr) {
      node.hasEdge = true;
      node.edgeFrom = parent->position;
      // A wave wholly outside the canvas is never seen: it is built when the view brings it in.
      node.edgeInView = Visible(parent->position, node.position, edgeAmplitude);
    }
    if (continued) continue;
    node.hasTail = true;
    // The tail runs 0.72 of a generation; a single node stretches it to 18 pixels short of the
    // graph's right edge.
    float endX = node.position.x + 0.72f * S;
    if (single) endX = std::max(endX, graph.getX() + graph.getWidth() - 18.0f);
    node.tailEnd = {endX, node.position.y};
    node.tailInView =
        node.id != history_->current && Visible(node.position, node.tailEnd, tailAmplitude);
  }
  dirty_ = false;
  cachedCurrent_ = history_->current;
  // A pan alone moves every wave without reshaping it and a zoom reshapes them all (the next
  // frame's sprite key tells); a history change may reshape or recolour any of them.
  if (historyChanged) ResetSprites(true);
  return true;
}

bool DesignSoundCanvas::Visible(juce::Point<float> from, juce::Point<float> to,
                                float amplitude) const {
  // The wave's span grown by its amplitude plus 16 pixels of slack; it counts as visible if that
  // area touches the canvas.
  const float reach = amplitude + 16.0f;
  const juce::Rectangle<float> span = juce::Rectangle<float>(from, to).expanded(reach, reach);
  return span.intersects(getLocalBounds().toFloat());
}

juce::Point<float> DesignSoundCanvas::PanOffset() const {
  const juce::Rectangle<float> graph = GraphBounds();
  const juce::Point<float> world = WorldSize();
  // How far the world has slid left and up, in logical pixels.
  return {panX_ * std::max(world.x - graph.getWidth(), 0.0f),
          panY_ * std::max(world.y - graph.getHeight(), 0.0f)};
}

std::size_t DesignSoundCanvas::RenderedWaves() const {
  std::size_t count = 0;
  for (const auto* sprites : {&edgeSprites_, &tailSprites_})
    for (const Sprite& sprite : *sprites) count += sprite.ready ? 1 : 0;
  return count;
}

namespace {

// Whether a sprite rendered at one pan offset lands on whole pixels at another.
bool WholePixels(juce::Point<float> from, juce::Point<float> to) {
  // Example: offsets that differ by 3.0004 pixels blit exactly; a difference of 2.5 does not.
  const juce::Point<float> d = from - to;
  return std::abs(d.x - std::round(d.x)) < 1.0e-3f && std::abs(d.y - std::round(d.y)) < 1.0e-3f;
}

}  // namespace

// Returns true when any sprite was rendered here or tasks were handed to the worker.
bool DesignSoundCanvas::PrepareSprites(float scale, bool exact) {
  const SpriteKey key{zoom_, getWidth(), getHeight(), scale, visual_v2::ThemeStorage()};
  if (!(key == spriteKey_) || edgeSprites_.size() != cached_.size() ||
      tailSprites_.size() != cached_.size()) {
    // A change of zoom alone keeps drafting allowed; any other key change, or sprite lists of the
    // wrong size, forces an exact frame.
    const bool zoomOnly = spriteKey_.width == key.width && spriteKey_.height == key.height &&
                          spriteKey_.scale == key.scale && spriteKey_.theme == key.theme &&
                          edgeSprites_.size() == cached_.size() &&
                          tailSprites_.size() == cached_.size();
    ResetSprites(!zoomOnly);
    spriteKey_ = key;
  }
  const bool drafting = Drafting();
  const juce::Point<float> offset = PanOffset() * scale;
  const auto wanted = [&](const Sprite& sprite) {
    // While drafting, a wave already queued is not queued a second time.
    if (drafting && sprite.queued) return false;
    // Exact frames also render again any wave whose old offset no longer lands on whole pixels.
    return !sprite.ready || (exact && !WholePixels(sprite.offset, offset));
  };
  const float edgeAmplitude = EdgeAmplitude();
  const float tailAmplitude = TailAmplitude();
  const juce::Colour text = design::RoleColour(design::Role::Text);
  const juce::Colour ground = design::RoleColour(design::Role::Ground);
  std::vector<WaveTask> tasks;
  bool changed = false;
  for (std::size_t i = 0; i < cached_.size(); ++i) {
    CachedNode& node = cached_[i];
    const bool current = node.id == history_->current;
    const juce::Colour colour = NodeColour(current);
    for (const bool tail : {false, true}) {
      const bool shown = tail ? node.hasTail && node.tailInView : node.hasEdge && node.edgeInView;
      Sprite& sprite = tail ? tailSprites_[i] : edgeSprites_[i];
      if (!shown || !wanted(sprite)) continue;
      const juce::Point<float> from = tail ? node.position : node.edgeFrom;
      const juce::Point<float> to = tail ? node.tailEnd : node.position;
      const float amplitude = tail ? tailAmplitude : edgeAmplitude;
      const float alpha = tail ? 0.42f : (current ? 1.0f : 0.78f);
      if (drafting) {
        sprite.queued = true;
        tasks.push_back({spriteGeneration_, i, tail, from, to, node.preview, amplitude, colour,
                         alpha, text, ground, scale, offset, nullptr, 0});
        continue;
      }
      design::WaveGeometry& geometry = tail ? node.tail : node.edge;
      // Geometry lives on the cached node until EnsureGeometry replaces the node, so repeated
      // renders reuse it.
      if (!geometry.valid) geometry.Build(from, to, node.preview, amplitude, true);
      if (geometry.valid) {
        RenderWave(geometry, colour, alpha, text, ground, scale, offset, sprite);
        sprite.queued = false;
        changed = true;
      }
    }
  }
  // Once a frame is exact, zooms and pans may draft again.
  if (!drafting) renderExactly_ = false;
  if (tasks.empty()) return changed;
  if (worker_ == nullptr) worker_ = std::make_unique<WaveWorker>([this] { triggerAsyncUpdate(); });
  // Forgetting before submitting drops queued tasks of older generations, so only this view's
  // waves render.
  worker_->Forget(spriteGeneration_);
  worker_->Submit(std::move(tasks));
  return true;
}

// The generation bump orphans all worker output for older sprites; with exactly set, the next
// frames render inline instead of drafting.
void DesignSoundCanvas::ResetSprites(bool exactly) {
  InvalidateStill();
  if (exactly) renderExactly_ = true;
  edgeSprites_.assign(cached_.size(), Sprite{});
  tailSprites_.assign(cached_.size(), Sprite{});
  ++spriteGeneration_;
  if (worker_ != nullptr) worker_->Forget(spriteGeneration_);
}

bool DesignSoundCanvas::WavesMissing() const {
  // Sprite lists not yet sized to the nodes report nothing missing; PrepareSprites sizes them.
  if (edgeSprites_.size() != cached_.size() || tailSprites_.size() != cached_.size()) return false;
  for (std::size_t i = 0; i < cached_.size(); ++i) {
    const CachedNode& node = cached_[i];
    if (node.hasEdge && node.edgeInView && !edgeSprites_[i].ready) return true;
    if (node.hasTail && node.tailInView && !tailSprites_[i].ready) return true;
  }
  return false;
}

bool DesignSoundCanvas::Drafting() const {
  // Only a visible canvas hands waves to the worker, and only while no exact frame is pending.
  return isVisible() && !renderExactly_;
}

bool DesignSoundCanvas::TakeRenderedWaves() {
  if (worker_ == nullptr) return false;
  bool taken = false;
  std::optional<RenderedWave> still;
  for (RenderedWave& rendered : worker_->Take()) {
    if (rendered.generation != spriteGeneration_) continue;
    // A nonzero stamp marks a still picture; only the last one in the batch is kept.
    if (rendered.stamp != 0) {
      still = std::move(rendered);
      continue;
    }
    std::vector<Sprite>& sprites = rendered.tail ? tailSprites_ : edgeSprites_;
    // An index beyond the sprite list is skipped, as the list may have been resized since the task
    // was queued.
    if (rendered.index >= sprites.size()) continue;
    sprites[rendered.index] = std::move(rendered.sprite);
    taken = true;
  }
  // New waves outdate a still picture composed without them.
  if (taken) InvalidateStill();
  // A still is used only if nothing has made it stale since it was requested and it is the one
  // being composed.
  if (still.has_value() && still->stamp == stillStamp_ && composing_ == stillStamp_ &&
      still->still.isValid()) {
    layer_.image = std::move(still->still);
    layer_.scale = composedScale_;
    layer_.theme = composedTheme_;
    layer_.valid = true;
    composing_ = 0;
    stillArrived_ = true;
  }
  return taken;
}

// Bumping the stamp makes any still already on its way stale, and clearing composing_ lets a new
// one be requested.
void DesignSoundCanvas::InvalidateStill() {
  layer_.valid = false;
  ++stillStamp_;
  composing_ = 0;
}

bool DesignSoundCanvas::StillComposing() const {
  return composing_ != 0 && composing_ == stillStamp_;
}

// Returns true when a still is on its way, whether already requested or sent now; false while the
// view is not ready for one.
bool DesignSoundCanvas::ComposeStill() {
  if (history_ == nullptr || history_->nodes.empty() || dirty_ || HistoryChanged() ||
      GraphBounds().getHeight() < 1.0f)
    return false;
  // A still already requested for this stamp is not requested again.
  if (StillComposing()) return true;
  if (edgeSprites_.size() != cached_.size() || tailSprites_.size() != cached_.size() ||
      WavesMissing())
    return false;
  // Only a picture at rest: every wave in view on its own pixels, none still on its way.
  const juce::Point<float> offset = PanOffset() * paintScale_;
  for (std::size_t i = 0; i < cached_.size(); ++i)
    for (const Sprite* sprite : {&edgeSprites_[i], &tailSprites_[i]})
      if (sprite->queued || (sprite->ready && !WholePixels(sprite->offset, offset))) return false;
  WaveTask task;
  task.generation = spriteGeneration_;
  task.stamp = stillStamp_;
  task.still = std::make_shared<const StillScene>(MakeWorkerStill(paintScale_));
  composedScale_ = paintScale_;
  composedTheme_ = visual_v2::ThemeStorage();
  composing_ = stillStamp_;
  if (worker_ == nullptr) worker_ = std::make_unique<WaveWorker>([this] { triggerAsyncUpdate(); });
  worker_->Forget(spriteGeneration_);
  std::vector<WaveTask> tasks;
  tasks.push_back(std::move(task));
  worker_->Submit(std::move(tasks));
  return true;
}

// Runs on the message thread after the worker's callback posts an update.
void DesignSoundCanvas::handleAsyncUpdate() {
  stillArrived_ = false;
  const bool taken = TakeRenderedWaves();
  // With every wave in, the worker paints the still picture and its arrival repaints; the frame
  // then blits it instead of painting every wave and dot again.
  if (stillArrived_ || (taken && !(isVisible() && ComposeStill()))) repaint();
}

bool DesignSoundCanvas::PicturesPending() const {
  if (worker_ != nullptr && worker_->Busy()) return true;
  for (const auto* sprites : {&edgeSprites_, &tailSprites_})
    for (const Sprite& sprite : *sprites)
      if (sprite.queued) return true;
  return false;
}

// Brings every wave in synchronously, blocking until the worker is done, so the next frame paints
// finished waves and, on a shown canvas, the still picture.
void DesignSoundCanvas::SettlePictures() {
  if (history_ == nullptr || GraphBounds().getHeight() < 1.0f) return;
  EnsureGeometry();
  PrepareSprites(paintScale_, true);
  if (worker_ != nullptr) worker_->Wait();
  TakeRenderedWaves();
  // Whatever is still missing (nothing, unless the view moved meanwhile) renders here.
  renderExactly_ = true;
  PrepareSprites(paintScale_, true);
  InvalidateStill();
  // A shown canvas gets its still picture from the worker, as the window does.
  if (isVisible() && ComposeStill() && worker_ != nullptr) {
    worker_->Wait();
    TakeRenderedWaves();
  }
  repaint();
}

void DesignSoundCanvas::RenderWave(const design::WaveGeometry& geometry, juce::Colour colour,
                                   float alpha, juce::Colour text, juce::Colour ground, float scale,
                                   juce::Point<float> offset, Sprite& sprite) {
  // Bounds are taken to physical pixels; the origin is floored and the far edge rounded up, so the
  // image covers every touched pixel.
  const juce::Rectangle<float> area = geometry.bounds * scale;
  const juce::Point<int> origin{static_cast<int>(std::floor(area.getX())),
                                static_cast<int>(std::floor(area.getY()))};
  const int width = static_cast<int>(std::ceil(area.getRight())) - origin.x;
  const int height = static_cast<int>(std::ceil(area.getBottom())) - origin.y;
  sprite.offset = offset;
  sprite.tiles.clear();
  sprite.ready = true;
  sprite.queued = false;
  // A sprite with no area still counts as ready, so it is not requested again.
  if (width <= 0 || height <= 0) return;
  juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
  {
    juce::Graphics target(image);
    target.addTransform(juce::AffineTransform::scale(scale).translated(
        static_cast<float>(-origin.x), static_cast<float>(-origin.y)));
    geometry.Paint(target, colour, alpha, text, ground);
  }
  constexpr int kTileWidth = 48;
  const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
  // Cuts the image into 48 pixel columns, each trimmed to the rows with any opaque pixel. Example:
  // a width of 242 gives 6 columns, the last 2 wide, and a column with no opaque pixel is left
  // out.
  for (int left = 0; left < width; left += kTileWidth) {
    const int right = std::min(left + kTileWidth, width);
    int top = height;
    int bottom = 0;
    for (int y = 0; y < height; ++y) {
      const juce::uint8* row = pixels.getLinePointer(y);
      for (int x = left; x < right; ++x)
        if (row[x * pixels.pixelStride + juce::PixelARGB::indexA] != 0) {
          top = std::min(top, y);
          bottom = y + 1;
          break;
        }
    }
    if (top >= bottom) continue;
    sprite.tiles.push_back({image.getClippedImage({left, top, right - left, bottom - top}),
                            {origin.x + left, origin.y + top}});
  }
}

void DesignSoundCanvas::PaintSpriteAt(juce::Graphics& g, const Sprite& sprite, float scale,
                                      juce::Point<float> panOffset) {
  if (!sprite.ready) return;
  // Whole physical pixels keep the blit exact. While a pan is in motion a wave may land up to
  // half a pixel off; the frame after the pan rests renders such waves again.
  const juce::Point<float> moved = sprite.offset - panOffset;
  const float dx = std::round(moved.x);
  const float dy = std::round(moved.y);
  const juce::Rectangle<float> clip = g.getClipBounds().toFloat();
  // Images are drawn with the opacity of the current colour: the wave carries its own alpha.
  g.setOpacity(1.0f);
  for (const Tile& tile : sprite.tiles) {
    const float x = static_cast<float>(tile.origin.x) + dx;
    const float y = static_cast<float>(tile.origin.y) + dy;
    const juce::Rectangle<float> area =
        juce::Rectangle<float>(x, y, static_cast<float>(tile.image.getWidth()),
                               static_cast<float>(tile.image.getHeight())) /
        scale;
    // Tiles outside the clip are skipped, so a partial repaint draws only what it covers.
    if (!clip.intersects(area)) continue;
    g.drawImageTransformed(tile.image,
                           juce::AffineTransform::translation(x, y).scaled(1.0f / scale));
  }
}

void DesignSoundCanvas::PaintSprite(juce::Graphics& g, const Sprite& sprite, float scale) const {
  PaintSpriteAt(g, sprite, scale, PanOffset() * scale);
}

void DesignSoundCanvas::PaintDraftWaveOf(juce::Graphics& g, const StillScene& scene,
                                         const StillNode& node, bool tail) {
  // The spine alone, as the finished wave draws it last: a fraction of the wave's strokes.
  const juce::Point<float> from = tail ? node.position : node.edgeFrom;
  const juce::Point<float> to = tail ? node.tailEnd : node.position;
  const float w = to.x - from.x;
  // Also skips NaN; a span narrower than a pixel draws nothing.
  if (!(w >= 1.0f)) return;
  juce::Path spine;
  spine.startNewSubPath(from);
  // Control points a third of the way in keep the curve level where it meets each node.
  spine.cubicTo({from.x + w / 3.0f, from.y}, {to.x - w / 3.0f, to.y}, to);
  if (!g.getClipBounds().toFloat().intersects(spine.getBounds().expanded(2.0f))) return;
  const float alpha = tail ? 0.42f : (node.current ? 1.0f : 0.78f);
  // The node colour, blended a little toward the text colour and faded, marks the spine as a
  // draft.
  g.setColour(scene.nodeColour[node.current ? 1 : 0]
                  .interpolatedWith(scene.text, 0.18f)
                  .withMultipliedAlpha(alpha * 0.88f));
  g.strokePath(spine, juce::PathStrokeType(1.3f));
}

void DesignSoundCanvas::PaintDraftDot(juce::Graphics& g, juce::Point<float> at, bool current,
                                      float radius) {
  const float scale = paintScale_;
  const ui::SurfaceTheme theme = visual_v2::ThemeStorage();
  auto found = std::find_if(dots_.begin(), dots_.end(), [&](const DotPicture& dot) {
    return dot.radius == radius && dot.current == current && dot.scale == scale &&
           dot.theme == theme;
  });
  if (found == dots_.end()) {
    // Up to 8 dot pictures are kept, keyed by radius, current, scale and theme; when full the
    // cache starts over.
    if (dots_.size() >= 8) dots_.clear();
    // The glow reaches 3.3 radii out; a pixel more keeps its faint edge.
    const int half = static_cast<int>(std::ceil((3.3f * radius + 2.0f) * scale));
    DotPicture dot{juce::Image(juce::Image::ARGB, 2 * half, 2 * half, true), radius, current, scale,
                   theme};
    {
      juce::Graphics target(dot.image);
      target.addTransform(juce::AffineTransform::scale(scale));
      const float centre = static_cast<float>(half) / scale;
      design::Dot(target, {centre, centre}, NodeColour(current), current, radius);
    }
    dots_.push_back(std::move(dot));
    found = std::prev(dots_.end());
  }
  const int half = found->image.getWidth() / 2;
  // The centre is rounded to a physical pixel, so the cached picture lands on whole pixels.
  const float x = std::round(at.x * scale) - static_cast<float>(half);
  const float y = std::round(at.y * scale) - static_cast<float>(half);
  g.setOpacity(1.0f);
  g.drawImageTransformed(found->image,
                         juce::AffineTransform::translation(x, y).scaled(1.0f / scale));
}

void DesignSoundCanvas::PaintRuler(juce::Graphics& g) {
  PaintRulerView(g, StillStyle(paintScale_).ruler, {});
}

void DesignSoundCanvas::PaintRulerView(juce::Graphics& g, const RulerView& view,
                                       const visual_v2::TextPen& pen) {
  const juce::Rectangle<float> graph = view.graph;
  const juce::Point<float> world = view.world;
  const float L = view.generations;
  const float S = world.x / L;
  const float offset = view.panX * std::max(world.x - graph.getWidth(), 0.0f);
  // A tick every quarter generation, up to and including the last generation line.
  const int last = static_cast<int>(std::ceil(4.0f * L));
  // Labels keep at least 40 pixels apart. Example: spacing 18 gives every 3, so generations 00,
  // 03, 06 are labelled.
  const int every = std::max(1, static_cast<int>(std::ceil(40.0f / S)));
  for (int i = 0; i <= last; ++i) {
    const float x = graph.getX() + world.x * static_cast<float>(i) / (4.0f * L) - offset;
    if (x < graph.getX() - 1.0f || x > graph.getRight()) continue;
    const bool generation = i % 4 == 0;
    // Quarter ticks are dropped once generations are closer than 45 pixels.
    if (!generation && S < 45.0f) continue;
    if (generation) {
      g.setColour(view.outline.withAlpha(0.38f));
      g.drawLine(x, 26.0f, x, graph.getBottom() + 12.0f);
      if ((i / 4) % every == 0) {
        pen.Text(g, juce::String(i / 4).paddedLeft('0', 2), kLabelFont, view.muted,
                 juce::Rectangle<float>(x - 4.0f, 4.0f, 40.0f, 18.0f),
                 juce::Justification::centredLeft, false);
      }
    } else {
      g.setColour(view.outline.withAlpha(0.25f));
      g.drawLine(x, 26.0f, x, 30.0f);
    }
  }
}

// Keeps a picture of the painter's output at physical scale and blits it, drawing it again only
// when asked to or when scale, theme or size changed.
void DesignSoundCanvas::PaintCached(juce::Graphics& g, Layer& layer, bool rebuild,
                                    void (DesignSoundCanvas::*painter)(juce::Graphics&)) {
  const float scale =
      std::max(static_cast<float>(g.getInternalContext().getPhysicalPixelScaleFactor()), 1.0f);
  const ui::SurfaceTheme theme = visual_v2::ThemeStorage();
  const int width = juce::roundToInt(static_cast<float>(getWidth()) * scale);
  const int height = juce::roundToInt(static_cast<float>(getHeight()) * scale);
  if (width <= 0 || height <= 0) return;
  if (rebuild || !layer.valid || layer.scale != scale || layer.theme != theme ||
      layer.image.getWidth() != width || layer.image.getHeight() != height) {
    // With a background the picture is opaque, so RGB is used; without one it needs alpha.
    const juce::Image::PixelFormat format = paintBackground ? juce::Image::RGB : juce::Image::ARGB;
    if (layer.image.getWidth() != width || layer.image.getHeight() != height ||
        layer.image.getFormat() != format)
      layer.image = juce::Image(format, width, height, true);
    else
      layer.image.clear(layer.image.getBounds());
    juce::Graphics target(layer.image);
    target.addTransform(juce::AffineTransform::scale(scale));
    (this->*painter)(target);
    layer.scale = scale;
    layer.theme = theme;
    layer.valid = true;
  }
  g.drawImageTransformed(layer.image, juce::AffineTransform::scale(1.0f / scale));
}

// Collects everything the still painter reads into one scene, so a worker thread can paint it
// without touching the component.
DesignSoundCanvas::StillScene DesignSoundCanvas::StillStyle(float scale) const {
  StillScene scene;
  scene.bounds = getLocalBounds();
  scene.scale = scale;
  scene.panOffset = PanOffset() * scale;
  scene.ruler = {GraphBounds(),
                 WorldSize(),
                 Generations(),
                 panX_,
                 design::RoleColour(design::Role::Outline),
                 design::RoleColour(design::Role::Muted)};
  scene.theme = visual_v2::ThemeStorage();
  scene.nodeColour = {NodeColour(false), NodeColour(true)};
  scene.text = design::RoleColour(design::Role::Text);
  scene.muted = design::RoleColour(design::Role::Muted);
  scene.plate = design::RoleColour(design::Role::Plate);
  return scene;
}

DesignSoundCanvas::StillNode DesignSoundCanvas::MakeStillNode(const CachedNode& node,
                                                              float spacing) const {
  StillNode still;
  still.position = node.position;
  still.edgeFrom = node.edgeFrom;
  still.tailEnd = node.tailEnd;
  still.current = history_ != nullptr && node.id == history_->current;
  still.hasEdge = node.hasEdge;
  still.hasTail = node.hasTail;
  still.edgeInView = node.edgeInView;
  still.tailInView = node.tailInView;
  const juce::Point<float> at = node.position;
  const auto w = static_cast<float>(getWidth());
  const auto h = static_cast<float>(getHeight());
  // The same edges that Hit uses; a node outside them gets no dot, label or grip.
  still.dotShown = !(at.x < 8.0f || at.x > w - 18.0f || at.y < kRulerBottom || at.y > h);
  if (!still.dotShown) return still;
  const design::GraphLayout::Entry* entry = layout_.Find(node.id);
  const bool root = entry != nullptr && entry->depth == 0;
  // A fifth of the spacing, between 2.5 and 7.5 (10 for a root). Example: spacing 20 gives 4,
  // spacing 180 gives 7.5.
  still.radius = std::min(std::max(0.2f * spacing, 2.5f), root ? 10.0f : 7.5f);
  still.label = LabelBoundsAt(node.id, at);
  if (!still.label.isEmpty()) {
    still.name = juce::String::fromUTF8(node.label.c_str());
    still.sources = node.sourcesText;
    still.notes = !node.notes.empty();
  }
  return still;
}

DesignSoundCanvas::StillScene DesignSoundCanvas::MakeStill(float scale) {
  StillScene scene = StillStyle(scale);
  if (history_ == nullptr) return scene;
  if (paintBackground) scene.background = Background(scale);
  scene.hint = history_->nodes.size() == 1;
  const float spacing = GenerationSpacing();
  scene.nodes.reserve(cached_.size());
  for (const CachedNode& node : cached_) scene.nodes.push_back(MakeStillNode(node, spacing));
  // The scene takes its own copies of the sprite lists as they stand now.
  scene.edges = edgeSprites_;
  scene.tails = tailSprites_;
  return scene;
}

DesignSoundCanvas::StillScene DesignSoundCanvas::MakeWorkerStill(float scale) {
  StillScene scene = MakeStill(scale);
  scene.pen = visual_v2::TextPen::ForWorker();
  // PaintStill is run once through the pen on this thread, at the scene's physical pixel size,
  // before the scene goes to the worker.
  scene.pen.Collect(StillPixels(scene), juce::AffineTransform::scale(scene.scale),
                    [&scene](juce::Graphics& g) { PaintStill(g, scene, nullptr); });
  return scene;
}

DesignSoundCanvas::DotPainter DesignSoundCanvas::DraftDots() {
  // Outside draft frames no dot painter is given, so nodes draw the material grip instead.
  if (!draftFrame_) return nullptr;
  return [this](juce::Graphics& g, juce::Point<float> at, bool current, float radius) {
    PaintDraftDot(g, at, current, radius);
  };
}

// Cached by pixel size, scale, bounds and theme; without a paintBackground it returns an empty
// image.
const juce::Image& DesignSoundCanvas::Background(float scale) {
  const ui::SurfaceTheme theme = visual_v2::ThemeStorage();
  const int width = juce::roundToInt(static_cast<float>(getWidth()) * scale);
  const int height = juce::roundToInt(static_cast<float>(getHeight()) * scale);
  if (background_.isValid() && background_.getWidth() == width &&
      background_.getHeight() == height && backgroundScale_ == scale &&
      backgroundBounds_ == getBounds() && backgroundTheme_ == theme)
    return background_;
  background_ = {};
  if (width <= 0 || height <= 0 || !paintBackground) return background_;
  background_ = juce::Image(juce::Image::RGB, width, height, true);
  {
    juce::Graphics target(background_);
    target.addTransform(juce::AffineTransform::scale(scale));
    paintBackground(target);
  }
  backgroundScale_ = scale;
  backgroundBounds_ = getBounds();
  backgroundTheme_ = theme;
  return background_;
}

void DesignSoundCanvas::PaintStillNode(juce::Graphics& g, const StillScene& scene,
                                       const StillNode& node, const DotPainter& draftDot) {
  if (!node.dotShown) return;
  const juce::Point<float> at = node.position;
  if (draftDot)
    draftDot(g, at, node.current, node.radius);
  else
    visual_v2::PaintMaterialGrip(g, at, node.radius, scene.theme, node.current ? 0.8f : 0.05f, true,
                                 0.0f);
  const juce::Rectangle<float> label = node.label;
  if (label.isEmpty()) return;
  g.setColour(scene.plate.withAlpha(0.92f));
  // The 35 pixel plate spans the 17 pixel name line and the 16 pixel sources line below it.
  g.fillRoundedRectangle(label.getX() - 3.0f, label.getY() - 1.0f, label.getWidth() + 6.0f, 35.0f,
                         4.0f);
  scene.pen.Text(g, node.name, {12.0f, node.current}, scene.text, label.withHeight(17.0f),
                 juce::Justification::centredLeft, true);
  // The sources line keeps its place under the name when the label is shifted in at an edge.
  scene.pen.Text(
      g, node.sources, kLabelFont, scene.muted,
      juce::Rectangle<float>(label.getX(), label.getY() + 17.0f, label.getWidth(), 16.0f),
      juce::Justification::centredLeft, true);
  if (node.notes) {
    g.setColour(scene.muted);
    g.fillEllipse(at.x + 10.0f - 1.5f, at.y + 9.0f - 1.5f, 3.0f, 3.0f);
  }
}

// Draws the background, the ruler, then waves clipped below the ruler, and last every non-current
// node, so dots and labels sit over all waves; the current node is left to PaintCurrent.
void DesignSoundCanvas::PaintStill(juce::Graphics& g, const StillScene& scene,
                                   const DotPainter& draftDot) {
  if (scene.background.isValid())
    g.drawImageTransformed(scene.background, juce::AffineTransform::scale(1.0f / scene.scale));
  PaintRulerView(g, scene.ruler, scene.pen);
  {
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(scene.bounds.withTrimmedTop(static_cast<int>(kRulerBottom)));
    for (std::size_t i = 0; i < scene.nodes.size(); ++i) {
      const StillNode& node = scene.nodes[i];
      // A ready sprite is blitted; an edge in view without one gets a draft spine.
      if (node.hasEdge) {
        if (i < scene.edges.size() && scene.edges[i].ready)
          PaintSpriteAt(g, scene.edges[i], scene.scale, scene.panOffset);
        else if (node.edgeInView)
          PaintDraftWaveOf(g, scene, node, false);
      }
      if (!node.hasTail) continue;
      // The current node's tail is painted live by PaintCurrent.
      if (!node.current) {
        if (i < scene.tails.size() && scene.tails[i].ready)
          PaintSpriteAt(g, scene.tails[i], scene.scale, scene.panOffset);
        else if (node.tailInView)
          PaintDraftWaveOf(g, scene, node, true);
      }
      // Every tail gets a small end dot, the current node's included.
      g.setColour(scene.nodeColour[node.current ? 1 : 0].withAlpha(0.7f));
      g.fillEllipse(node.tailEnd.x - 2.0f, node.tailEnd.y - 2.0f, 4.0f, 4.0f);
    }
    for (const StillNode& node : scene.nodes)
      if (!node.current) PaintStillNode(g, scene, node, draftDot);
  }
  if (scene.hint) {
    juce::Rectangle<int> bounds = scene.bounds;
    scene.pen.Text(g, kDesignCanvasHint, kLabelFont, scene.muted,
                   bounds.removeFromBottom(std::min(25, bounds.getHeight())).toFloat(),
                   juce::Justification::centred, true);
  }
}

juce::Rectangle<int> DesignSoundCanvas::StillPixels(const StillScene& scene) {
  return {juce::roundToInt(static_cast<float>(scene.bounds.getWidth()) * scene.scale),
          juce::roundToInt(static_cast<float>(scene.bounds.getHeight()) * scene.scale)};
}

// Paints the scene into a software image of its physical size; this runs on a worker thread.
juce::Image DesignSoundCanvas::PaintStillImage(const StillScene& scene) {
  const juce::Rectangle<int> pixels = StillPixels(scene);
  if (pixels.isEmpty()) return {};
  juce::Image image(scene.background.isValid() ? juce::Image::RGB : juce::Image::ARGB,
                    pixels.getWidth(), pixels.getHeight(), true, juce::SoftwareImageType());
  juce::Graphics target(image);
  target.addTransform(juce::AffineTransform::scale(scene.scale));
  PaintStill(target, scene, nullptr);
  return image;
}

void DesignSoundCanvas::PaintWorkerStill(juce::Graphics& g) {
  EnsureGeometry();
  PaintStill(g, MakeWorkerStill(paintScale_), nullptr);
}

void DesignSoundCanvas::PaintNode(juce::Graphics& g, const CachedNode& node) {
  PaintStillNode(g, StillStyle(paintScale_), MakeStillNode(node, GenerationSpacing()), DraftDots());
}

void DesignSoundCanvas::PaintStatic(juce::Graphics& g) {
  PaintStill(g, MakeStill(paintScale_), DraftDots());
}

// Draws only the parts that change with the sound: the current node's live tail, its marks above
// and below the graph, and the node itself, over the cached picture.
void DesignSoundCanvas::PaintCurrent(juce::Graphics& g) {
  paintedTail_ = {};
  juce::Graphics::ScopedSaveState state(g);
  g.reduceClipRegion(getLocalBounds().withTrimmedTop(static_cast<int>(kRulerBottom)));
  const juce::Rectangle<float> graph = GraphBounds();
  for (const CachedNode& node : cached_) {
    if (node.id != history_->current) continue;
    if (node.hasTail) {
      const design::WaveGeometry tail = LiveTail();
      tail.Paint(g, NodeColour(true), 0.85f);
      // The area painted is kept so SetScope can repaint both it and the tail's next area.
      paintedTail_ = TailArea(tail, getLocalBounds());
    }
    const juce::Point<float> here = node.position;
    // Marks are drawn only while the node is inside the graph, with 30 pixels kept free on the
    // right.
    if (here.x >= graph.getX() && here.x <= graph.getRight() - 30.0f) {
      g.setColour(design::RoleColour(design::Role::Text).withAlpha(0.65f));
      g.drawLine(here.x - 5.0f, graph.getY() - 10.0f, here.x + 5.0f, graph.getY() - 10.0f, 1.5f);
      g.drawLine(here.x - 5.0f, graph.getBottom() + 10.0f, here.x + 5.0f, graph.getBottom() + 10.0f,
                 1.5f);
    }
    PaintNode(g, node);
  }
}

void DesignSoundCanvas::paint(juce::Graphics& g) {
  const double started = juce::Time::getMillisecondCounterHiRes();
  // With a graph under a pixel high, only the background is drawn.
  if (GraphBounds().getHeight() < 1.0f) {
    if (paintBackground) paintBackground(g);
    return;
  }
  if (history_ == nullptr || history_->nodes.empty()) {
    if (paintBackground) paintBackground(g);
    PaintRuler(g);
    // The still picture no longer matches an empty canvas, so it is made stale.
    InvalidateStill();
    return;
  }
  paintScale_ =
      std::max(static_cast<float>(g.getInternalContext().getPhysicalPixelScaleFactor()), 1.0f);
  // Waves the worker finished since the last frame replace their drafts.
  const bool taken = TakeRenderedWaves();
  const bool rebuilt = EnsureGeometry();
  if (rebuilt) InvalidateStill();
  // Geometry rebuilt on this frame and the last one means the view keeps moving, as during a pan.
  const bool moving = rebuilt && changedLastFrame_;
  // Only a zoom or a pan of a shown canvas drafts; a frame after any other change is exact.
  const SpriteKey key{zoom_, getWidth(), getHeight(), paintScale_, visual_v2::ThemeStorage()};
  // Drafting also needs size, scale and theme unchanged from the sprites' key; any such change
  // renders exactly.
  const bool drafting = Drafting() && key.width == spriteKey_.width &&
                        key.height == spriteKey_.height && key.scale == spriteKey_.scale &&
                        key.theme == spriteKey_.theme;
  // While the view moves a wave that moved by a fraction of a pixel keeps its picture; once it
  // rests such waves are rendered again on their own pixels.
  if (PrepareSprites(paintScale_, !moving)) InvalidateStill();
  const bool missing = WavesMissing();
  draftFrame_ = (moving && drafting) || missing;
  if (moving || missing) {
    // While the view keeps changing (a pan), or while waves are still drafts, a cached picture
    // would be thrown away at once: paint straight into the frame and cache once it is exact.
    PaintStatic(g);
    draftFrame_ = false;
    InvalidateStill();
  } else if (!layer_.valid && isVisible() && (StillComposing() || ComposeStill())) {
    // A shown canvas has its still picture painted by the worker: until it is back, frames
    // paint straight into the window (only what they repaint) and then blit it.
    PaintStatic(g);
  } else {
    PaintCached(g, layer_, rebuilt || taken, &DesignSoundCanvas::PaintStatic);
  }
  changedLastFrame_ = rebuilt;
  PaintCurrent(g);
  // Frames during a pan or a shaping drag are left out of the paint time average.
  if (!panning_ && !shaping_) {
    paintMilliseconds_ += juce::Time::getMillisecondCounterHiRes() - started;
    ++paintCount_;
  }
}

void DesignSoundCanvas::resized() {
  dirty_ = true;
}

void DesignSoundCanvas::mouseMove(const juce::MouseEvent& event) {
  setMouseCursor(Hit(event.position) != 0 ? juce::MouseCursor::PointingHandCursor
                                          : juce::MouseCursor::NormalCursor);
}

// A context click goes to onMenu with the hit node, or 0 for empty space. A left press on empty
// space starts a pan, and one on a node selects it and starts shaping.
void DesignSoundCanvas::mouseDown(const juce::MouseEvent& event) {
  panning_ = false;
  shaping_ = false;
  const std::uint64_t hit = Hit(event.position);
  if (IsContextClick(event.mods)) {
    if (onMenu) onMenu(hit, this);
    return;
  }
  if (!event.mods.isLeftButtonDown()) return;
  downPosition_ = event.position;
  if (hit == 0) {
    downPan_ = {panX_, panY_};
    panning_ = true;
    return;
  }
  if (onSelect) onSelect(hit);
  // Each drag step shapes from the patch as it was at the press, so steps do not pile up.
  dragBase_ = patch_;
  allSources_ = event.mods.isShiftDown();
  shaping_ = true;
}

void DesignSoundCanvas::mouseDrag(const juce::MouseEvent& event) {
  const juce::Point<float> moved = event.position - downPosition_;
  if (panning_) {
    const juce::Rectangle<float> graph = GraphBounds();
    const juce::Point<float> world = WorldSize();
    const float panX =
        std::clamp(downPan_.x - moved.x / std::max(world.x - graph.getWidth(), 1.0f), 0.0f, 1.0f);
    const float panY =
        std::clamp(downPan_.y - moved.y / std::max(world.y - graph.getHeight(), 1.0f), 0.0f, 1.0f);
    if (onView) onView(panX, panY);
    return;
  }
  if (!shaping_ || moved.getDistanceFromOrigin() <= kShapeThreshold) return;
  // Alt makes shaping five times finer.
  const float scale = event.mods.isAltDown() ? 0.2f : 1.0f;
  dsp::Patch shaped = dragBase_;
  // The drag is divided by the canvas width and height, at least 200 and 150, so a small canvas
  // does not make shaping too sharp.
  woven::Drag(shaped, dragBase_, selectedSource_, allSources_, woven::Handle::Cutoff,
              scale * moved.x / std::max(static_cast<float>(getWidth()), 200.0f),
              scale * moved.y / std::max(static_cast<float>(getHeight()), 150.0f));
  if (onShape) onShape(shaped);
}

void DesignSoundCanvas::mouseUp(const juce::MouseEvent&) {
  panning_ = false;
  shaping_ = false;
}

void DesignSoundCanvas::mouseDoubleClick(const juce::MouseEvent& event) {
  const std::uint64_t hit = Hit(event.position);
  if (hit != 0 && onDoubleClick) onDoubleClick(hit);
}

void DesignSoundCanvas::mouseWheelMove(const juce::MouseEvent& event,
                                       const juce::MouseWheelDetails& wheel) {
  if (!onView) return;
  const juce::Rectangle<float> graph = GraphBounds();
  const juce::Point<float> world = WorldSize();
  float horizontal = 0.0f;
  float vertical = 0.0f;
  // When there is room to scroll vertically and Shift is up, each wheel axis pans its own axis;
  // otherwise the larger delta pans horizontally.
  if (world.y - graph.getHeight() > 1.0f && !event.mods.isShiftDown()) {
    horizontal = wheel.deltaX;
    vertical = wheel.deltaY;
  } else {
    horizontal = std::abs(wheel.deltaX) > std::abs(wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
  }
  const float panX = std::clamp(
      panX_ - kWheelStep * horizontal / std::max(world.x - graph.getWidth(), 1.0f), 0.0f, 1.0f);
  const float panY = std::clamp(
      panY_ - kWheelStep * vertical / std::max(world.y - graph.getHeight(), 1.0f), 0.0f, 1.0f);
  onView(panX, panY);
}

}  // namespace vantorel::desktop
