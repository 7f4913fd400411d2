/*
 * Builds the workbench's tiles and foldable groups and packs the tiles inside each group. A tile
 * wraps one control with a 2 px inset and a corner handle. A group owns its tiles, a header that
 * folds it, buttons for details, lock and dice, and its own handle. Handle drags clamp a size with
 * DraggedSize, store it in the layout state under the key, re-arrange on each move and save once
 * at the end. BuildLayout places visible tiles in rows across one or two columns through
 * PlaceColumn, derives the group's height, then lays out the header buttons from the right.
 */
#include "desktop/workbench/workbench_layout_components.h"

#include <algorithm>
#include <cmath>

#include "desktop/design/component_random.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/vantorel_look_and_feel.h"

namespace vantorel::desktop {
namespace {

namespace prop = layout_property;

constexpr int kSplitMinimumWidth = 560;
constexpr int kStretchTarget = 160;
constexpr int kHandleSide = 16;
constexpr int kRoleSmallMax = 60;
constexpr int kRoleLargeMin = 150;
constexpr int kNumericWidth = 142;
constexpr float kEditOutlineAlpha = 0.35f;
constexpr float kDividerAlpha = 0.48f;

void Quiet(juce::Button& button) {
  button.setWantsKeyboardFocus(false);
  button.setMouseClickGrabsKeyboardFocus(false);
}

int IntProperty(const juce::Component& c, const char* name, int fallback) {
  const juce::var* v = c.getProperties().getVarPointer(name);
  // A missing property yields the fallback; a present one is converted from its var.
  return v == nullptr ? fallback : static_cast<int>(*v);
}

}  // namespace

WorkbenchSize DraggedSize(WorkbenchSize start, juce::Point<int> offset, WorkbenchSize low,
                          WorkbenchSize high) {
  // The sum is taken in long long, so a large offset cannot overflow before clamping; e.g. start
  // width 300 with offset -260 and low 72 gives 72, not 40.
  const auto axis = [](std::int32_t from, int delta, std::int32_t lo, std::int32_t hi) {
    return static_cast<std::int32_t>(
        std::clamp<long long>(static_cast<long long>(from) + delta, lo, hi));
  };
  return {axis(start.w, offset.x, low.w, high.w), axis(start.h, offset.y, low.h, high.h)};
}

juce::String DashedKey(const std::string& key) {
  return juce::String::fromUTF8(key.c_str()).replaceCharacter('/', '-');
}

// ---- tile -------------------------------------------------------------------------------------

WorkbenchTile::WorkbenchTile(WorkbenchLayoutBinding layoutBinding, std::string tileKey,
                             std::unique_ptr<juce::Component> control, int width, int height,
                             bool detailOnly)
    : binding(std::move(layoutBinding)),
      key(std::move(tileKey)),
      requested{width, height},
      detail(detailOnly),
      control_(std::move(control)) {
  setComponentID(juce::String::fromUTF8(key.c_str()));
  addAndMakeVisible(*control_);
  addChildComponent(handle);
  // The size at drag start is recorded because each drag offset is measured from where the drag
  // began, not from the live size.
  handle.onBegin = [this] { dragStart = {getWidth(), getHeight()}; };
  handle.onDrag = [this](juce::Point<int> offset) {
    // Without a layout state the drag still re-arranges but nothing is stored, so the tile keeps
    // its requested size.
    if (binding.state != nullptr)
      binding.state->SetSize(key, DraggedSize(dragStart, offset, kTileMinSize, kTileMaxSize));
    if (binding.arrange) binding.arrange();
  };
  handle.onEnd = [this] {
    if (binding.save) binding.save();
  };
}

WorkbenchTile::~WorkbenchTile() = default;

WorkbenchSize WorkbenchTile::Requested() const {
  return binding.state == nullptr ? requested : binding.state->size(key, requested);
}

bool WorkbenchTile::HasExplicitHeight() const {
  // A stored size counts only when its height is positive; BuildLayout grows the stretch tile only
  // when there is none.
  return binding.state != nullptr && binding.state->HasSize(key) && binding.state->size(key).h > 0;
}

void WorkbenchTile::resized() {
  // The control is inset 2 px on each side, clamped at 0 for tiny tiles. The handle is a 16 px
  // square in the bottom-right corner, shown only while editing and kept above the control.
  control_->setBounds(2, 2, std::max(0, getWidth() - 4), std::max(0, getHeight() - 4));
  handle.setBounds(getWidth() - kHandleSide, getHeight() - kHandleSide, kHandleSide, kHandleSide);
  handle.setVisible(binding.Editing());
  handle.toFront(false);
}

void WorkbenchTile::paint(juce::Graphics& g) {
  // The accent outline marks tiles as resizable only during layout editing.
  if (!binding.Editing()) return;
  g.setColour(PaletteColour(ui::PaletteRole::Accent).withAlpha(kEditOutlineAlpha));
  g.drawRoundedRectangle(0.5f, 0.5f, std::max(getWidth() - 1.0f, 0.0f),
                         std::max(getHeight() - 1.0f, 0.0f), 6.0f, 1.0f);
}

// ---- group ------------------------------------------------------------------------------------

WorkbenchGroup::WorkbenchGroup(WorkbenchLayoutBinding layoutBinding, std::string groupKey,
                               juce::String groupTitle, bool openByDefault)
    : binding(std::move(layoutBinding)),
      key(std::move(groupKey)),
      title(std::move(groupTitle)),
      open(openByDefault) {
  // A fold state stored under the key overrides the default given to the constructor.
  if (binding.state != nullptr) open = binding.state->Fold(key, openByDefault);
  setComponentID(juce::String::fromUTF8(key.c_str()));
  getProperties().set(kQuietProperty, true);
  getProperties().set(prop::kNavigation, true);
  const juce::String dashed = DashedKey(key);
  // Component ids derive from the dashed key, e.g. a key "a/b" gives "source-section-a-b".
  header.setComponentID("source-section-" + dashed);
  details.getProperties().set(prop::kNavigation, true);
  lock.setComponentID("component-lock-" + dashed);
  lock.setButtonText(kLockCaption);
  dice.setButtonText(kDiceCaption);
  dice.setComponentID("component-dice-" + dashed);
  dice.getProperties().set(prop::kDice, true);
  dice.getProperties().set(prop::kNavigation, true);
  for (juce::Button* button : std::initializer_list<juce::Button*>{&header, &details, &lock, &dice})
    Quiet(*button);
  addAndMakeVisible(header);
  addAndMakeVisible(details);
  // Lock, handle and dice are added hidden; BuildLayout shows the handle and dice when needed.
  addChildComponent(lock);
  addChildComponent(handle);
  addChildComponent(dice);
  // A fold click is stored in the state, then the workbench re-arranges with the new fold, then
  // the state is saved.
  header.onClick = [this] {
    open = !open;
    if (binding.state != nullptr) binding.state->SetFold(key, open);
    if (binding.arrange) binding.arrange();
    if (binding.save) binding.save();
  };
  // The details toggle only re-arranges; showDetails lives on the group alone, so it is not saved.
  details.onClick = [this] {
    showDetails = !showDetails;
    if (binding.arrange) binding.arrange();
  };
  handle.onBegin = [this] { dragStart = {getWidth(), getHeight()}; };
  handle.onDrag = [this](juce::Point<int> offset) {
    if (binding.state != nullptr)
      binding.state->SetSize(key, DraggedSize(dragStart, offset, kGroupMinSize, kGroupMaxSize));
    if (binding.arrange) binding.arrange();
  };
  handle.onEnd = [this] {
    if (binding.save) binding.save();
  };
}

WorkbenchGroup::~WorkbenchGroup() {
  // Tiles go first, last made first, so nothing they hold outlives what it refers to.
  while (!tiles.empty()) tiles.pop_back();
}

juce::String WorkbenchGroup::Id() const {
  const juce::String k = juce::String::fromUTF8(key.c_str());
  // Example: "synth/filter" gives "filter"; a key without "/" comes back whole.
  return k.fromLastOccurrenceOf("/", false, false);
}

WorkbenchTile& WorkbenchGroup::AddTile(std::unique_ptr<WorkbenchTile> tile) {
  // The reference is taken before the move, which leaves the parameter empty.
  WorkbenchTile& added = *tile;
  addAndMakeVisible(added);
  tiles.push_back(std::move(tile));
  return added;
}

void WorkbenchGroup::SetEffectToggle(std::unique_ptr<juce::Component> toggle) {
  // The old toggle is detached before the unique_ptr deletes it; passing null just removes the
  // current one.
  if (effectToggle_ != nullptr) removeChildComponent(effectToggle_.get());
  effectToggle_ = std::move(toggle);
  if (effectToggle_ != nullptr) addAndMakeVisible(*effectToggle_);
}

std::vector<dsp::ControlId> WorkbenchGroup::Controls() const {
  std::vector<dsp::ControlId> ids;
  // The visitor is a std::function so it can call itself on each child, walking every tile's whole
  // component subtree.
  const std::function<void(const juce::Component&)> visit = [&](const juce::Component& c) {
    if (const juce::var* v = c.getProperties().getVarPointer(prop::kControl)) {
      const int id = static_cast<int>(*v);
      const bool macro = id >= dsp::kControlMacro1 && id <= dsp::kControlMacro8;
      // Ids outside the catalogue's range, the macro range and repeats are skipped; the rest keep
      // the order in which they were found.
      if (id >= 0 && id < dsp::kControlCount && !macro &&
          std::find(ids.begin(), ids.end(), static_cast<dsp::ControlId>(id)) == ids.end())
        ids.push_back(static_cast<dsp::ControlId>(id));
    }
    for (const juce::Component* child : c.getChildren()) visit(*child);
  };
  for (const auto& tile : tiles) visit(*tile);
  return ids;
}

WorkbenchSize WorkbenchGroup::AuthoredSize() const {
  return binding.state == nullptr ? WorkbenchSize{} : binding.state->size(key);
}

void WorkbenchGroup::PlaceColumn(std::size_t first, std::size_t last, int left, int right,
                                 int& contentBottom) {
  // avail is at least 40, so a column narrower than that still gets tiles 40 wide.
  const int avail = std::max(40, right - left);
  struct Placed {
    WorkbenchTile* tile;
    int x;
    int w;
    int t;
    bool stored;
    bool sidecar;
  };
  std::vector<Placed> row;
  int x = left;
  // Every column starts just under the header, so both columns of a split start at the same
  // height.
  int y = kWorkbenchHeaderHeight;
  int rowHeight = 0;
  int previousRole = -1;
  const auto closeRow = [&] {
    for (const Placed& p : row) {
      int top = y;
      int height = rowHeight;
      // When a row closes, stored tiles keep their own height at the row's top and sidecar tiles
      // keep theirs centred vertically. All other tiles stretch to the row's height.
      if (p.stored) {
        height = p.t;
      } else if (p.sidecar) {
        height = p.t;
        top = y + (rowHeight - p.t) / 2;
      }
      p.tile->setBounds(p.x, top, p.w, height);
    }
    contentBottom = std::max(contentBottom, y + rowHeight);
    y += rowHeight + kWorkbenchRowGap;
    x = left;
    rowHeight = 0;
    row.clear();
  };
  for (std::size_t i = first; i < last; ++i) {
    WorkbenchTile& tile = *tiles[i];
    // Hidden tiles take no room: a folded group hides all its tiles, and detail tiles show only
    // while details are on.
    const bool visible = open && (!tile.detail || showDetails);
    tile.setVisible(visible);
    if (!visible) continue;
    const bool stored = binding.state != nullptr && binding.state->HasSize(tile.key);
    const WorkbenchSize sz = tile.Requested();
    const int minWidthProperty = IntProperty(tile, prop::kMinWidth, 40);
    // A minimum-width property below 40 becomes 40, and a larger one is capped at avail.
    const int mw = minWidthProperty < 40 ? 40 : std::min(minWidthProperty, avail);
    const int mh = IntProperty(tile, prop::kMinHeight, 32);
    int k = std::max(1, tile.shareCount);
    const int q = std::max(mw, tile.shareMinWidth);
    // The share count falls back to 1 when k tiles of width q with 6 px gaps do not fit. Example:
    // avail 500, k 3 and q 160 need 492, which fits, giving a share width of (500 - 12) / 3 = 162.
    if (static_cast<long long>(avail) < static_cast<long long>(q + 6) * k - 6) k = 1;
    const int shareWidth = (avail - 6 * (k - 1)) / k;
    // A nonzero requested or stored width is used, else the share width; either is then kept
    // between mw and avail.
    int w = sz.w != 0 ? sz.w : shareWidth;
    w = w < mw ? mw : std::min(w, avail);
    const juce::var* fraction = tile.getProperties().getVarPointer(prop::kPreferredFraction);
    // In columns at least 420 wide, an unstored tile with a preferred fraction takes that share of
    // avail, still kept within mw and avail.
    if (avail >= 420 && !stored && fraction != nullptr)
      w = std::clamp(static_cast<int>(static_cast<double>(*fraction) * avail), mw, avail);
    // Tiles requested at the numeric width are held to half the column when avail is 240 to 289;
    // at 260 that is 127.
    if (!stored && tile.requested.w == kNumericWidth && avail >= 240 && avail <= 289)
      w = std::min(w, (avail - 6) / 2);
    const int natural = std::max(mh, static_cast<int>(sz.h));
    const int t = std::max(natural, 32);
    // Tiles are ranked by natural height as small (up to 60), medium or large (150 and up). A rank
    // override applies only in columns at least 420 wide.
    int role = natural >= kRoleLargeMin ? 2 : natural > kRoleSmallMax ? 1 : 0;
    if (const juce::var* o = tile.getProperties().getVarPointer(prop::kRoleOverride);
        o != nullptr && avail >= 420)
      role = static_cast<int>(*o);
    // A row closes before a tile that wants its own row, would pass the right edge, or differs in
    // rank from the previous tile, so each row holds tiles of one rank.
    if (!row.empty() && (tile.ownRow || x + w > right || role != previousRole)) closeRow();
    const bool sidecar =
        !stored && avail >= 420 && static_cast<bool>(tile.getProperties()[prop::kSidecar]);
    row.push_back({&tile, x, w, t, stored, sidecar});
    x += w + kWorkbenchTileGap;
    rowHeight = std::max(rowHeight, t);
    previousRole = role;
  }
  if (!row.empty()) closeRow();
}

int WorkbenchGroup::BuildLayout(int a, int b) {
  const WorkbenchSize s = AuthoredSize();
  // An authored width is clamped to the offered width a, but not below 240 unless a is smaller;
  // e.g. with a 600, an authored 900 becomes 600 and 100 becomes 240.
  const int e = s.w == 0 ? a : std::clamp(static_cast<int>(s.w), std::min(a, 240), a);
  hasDetails_ = std::any_of(tiles.begin(), tiles.end(), [](const auto& t) { return t->detail; });
  int contentBottom = kWorkbenchHeaderHeight;
  const std::size_t n = tiles.size();
  // Two columns need a split index that leaves tiles on both sides and a width of at least 560.
  // Example: e 800 gives columns 8 to 394 and 406 to 792, with the divider at 400.
  if (splitIndex >= 1 && splitIndex + 1 <= n && e >= kSplitMinimumWidth) {
    splitX = e / 2;
    PlaceColumn(0, splitIndex, 8, e / 2 - 6, contentBottom);
    PlaceColumn(splitIndex, n, e / 2 + 6, e - 8, contentBottom);
  } else {
    splitX = 0;
    PlaceColumn(0, n, 8, e - 8, contentBottom);
  }
  details.setVisible(open && hasDetails_);
  details.setButtonText(showDetails ? kLessCaption : kDetailsCaption);
  const std::vector<dsp::ControlId> controls = Controls();
  // Dice shows only with component tools on and when the group's controls pass
  // component_random::Meaningful.
  dice.setVisible(componentTools && component_random::Meaningful(controls));

  int h = kWorkbenchHeaderHeight;
  if (open) {
    // A folded group is just the header. An open one takes the tallest of its authored height, the
    // minimum b, and its content plus an 8 px margin.
    h = std::max({static_cast<int>(s.h), b, contentBottom + 8});
    // Spare height below the content goes to the stretch tile, raising it toward 160 but by no
    // more than the spare room; e.g. a 100 px tile with 40 spare grows by 40. Visible tiles whose
    // top is at or below its old bottom move down by the same amount, in either column.
    if (stretchTile != nullptr && stretchTile->isVisible() && !stretchTile->HasExplicitHeight() &&
        contentBottom + 8 < h) {
      const int extra =
          std::min(std::max(0, kStretchTarget - stretchTile->getHeight()), h - contentBottom - 8);
      if (extra > 0) {
        const int oldBottom = stretchTile->getBottom();
        for (const auto& tile : tiles)
          if (tile.get() != stretchTile && tile->isVisible() && tile->getY() >= oldBottom)
            tile->setTopLeftPosition(tile->getX(), tile->getY() + extra);
        stretchTile->setSize(stretchTile->getWidth(), stretchTile->getHeight() + extra);
      }
    }
  }
  setSize(e, h);
  header.setButtonText((open ? "-  " : "+  ") + title);
  LayoutHeader(e, h);
  handle.setBounds(e - kHandleSide, h - kHandleSide, kHandleSide, kHandleSide);
  // The group's handle shows only while editing and while the group is open.
  handle.setVisible(binding.Editing() && open);
  handle.toFront(false);
  for (const auto& tile : tiles) {
    // Tile handles follow the editing state here too, so they update without waiting for a tile
    // resize.
    tile->handle.setVisible(binding.Editing());
    tile->repaint();
  }
  return h;
}

void WorkbenchGroup::LayoutHeader(int e, int h) {
  // Slots are taken from the right end of a row 12 px narrower than the group: lock outermost,
  // then dice, details and the effect toggle, with the header button filling what is left.
  int room = std::max(0, e - 12);
  const int rh = std::min(std::max(0, h - 4), 32);
  constexpr int top = 2;
  constexpr int left = 6;
  const auto take = [&](juce::Component& c, int slot, int width, int height) {
    // Each slot shrinks to the room left, and the component is centred in it at its own size; a
    // negative height means fill the slot at row height instead. Example: e 400 with only the lock
    // and no tools gives room 388, a 72 slot starting at 322, the lock at 324 with width 68, and
    // 316 left for the header.
    const int used = std::min(slot, room);
    room -= used;
    const int slotX = left + room;
    if (height < 0)
      c.setBounds(slotX, top, used, rh);
    else
      c.setBounds(slotX + (used - width) / 2, top + (rh - height) / 2, width, height);
  };
  if (lock.isVisible()) take(lock, componentTools ? 58 : 72, componentTools ? 54 : 68, 24);
  if (dice.isVisible()) take(dice, 32, 28, 24);
  if (details.isVisible()) take(details, 72, 72, -1);
  if (effectToggle_ != nullptr) take(*effectToggle_, 52, 44, 24);
  header.setBounds(left, top, room, rh);
}

void WorkbenchGroup::paint(juce::Graphics& g) {
  const float w = static_cast<float>(getWidth());
  const float h = static_cast<float>(getHeight());
  const juce::Colour line = PaletteColour(ui::PaletteRole::Line);
  // Effect-panel groups get a filled rounded panel with an outline; the half-pixel inset keeps the
  // 1 px stroke inside the bounds.
  if (static_cast<bool>(getProperties()[kEffectPanelProperty])) {
    const juce::Rectangle<float> panel(0.5f, 0.5f, std::max(w - 1.0f, 0.0f),
                                       std::max(h - 1.0f, 0.0f));
    g.setColour(PaletteColour(ui::PaletteRole::Field));
    g.fillRoundedRectangle(panel, 7.0f);
    g.setColour(line);
    g.drawRoundedRectangle(panel, 7.0f, 1.0f);
  }
  g.setColour(line.withAlpha(kDividerAlpha));
  // The divider runs under the header at y 36; a second, vertical line marks the column split
  // while the group is open.
  g.drawLine(8.0f, 36.0f, std::max(w, 16.0f) - 8.0f, 36.0f, 1.0f);
  if (open && splitX != 0) {
    const float x = static_cast<float>(splitX);
    g.drawLine(x, 48.0f, x, h - 10.0f, 1.0f);
  }
}

}  // namespace vantorel::desktop
