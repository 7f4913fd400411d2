/*
 * Edits the patch's engine routes. A form of source, target, destination and amount fields, plus
 * optional adapter, smoothing and tempo fields, builds one EngineRoute. Below the form, a
 * scrollable list shows every enabled route slot. selectedSlot ties the two together:
 * kNewRouteSlot means the form describes a new route, otherwise a list click has loaded that slot
 * through SelectRoute and commit sends an update. Route edits leave only through the callbacks,
 * and the owner answers with SetPatch. UpdateDestinationVisibility must run before resized,
 * because the layout depends on which fields are visible.
 */
#include "desktop/panels/routing_deck.h"

#include <algorithm>
#include <cmath>

#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "dsp/control_catalogue.h"
#include "dsp/tempo_sync.h"
#include "dsp/typed_routes.h"

namespace vantorel::desktop {
namespace {

constexpr const char* kActionsId = "routing";
constexpr const char* kRoutingDeckTitle = "PATCH BAY / TYPED ROUTING";
constexpr const char* kHint = "Click to edit / scroll for more / empty space: new route";
constexpr const char* kEmpty =
    "No engine routes yet. Patch a source into FILTER, MASTER, or any control.";
constexpr const char* kDetailsClosed = "ADAPTER / SMOOTHING  +";
constexpr const char* kDetailsOpen = "ADAPTER / SMOOTHING  -";
constexpr const char* kDetailsTip =
    "Show adapter and smoothing settings. Closing keeps their values active.";
constexpr const char* kTempoTip =
    "Tempo-sync routing smoothing. Press UPDATE to apply to the selected route.";
constexpr const char* kCommitNew = "PATCH";
constexpr const char* kCommitUpdate = "UPDATE";
constexpr const char* kAmountTip = "Route amount / polarity";
constexpr const char* kSmoothingTip = "Adapter slew / smoothing";
constexpr const char* kDirect = "DIRECT";
constexpr const char* kTempoFree = "FREE";
// Tempo menu item ids start here. ChooseTempo turns id 100 + n back into division n and accepts n
// from 0 to 33.
constexpr int kTempoFirstId = 100;
// Destination item ids cover control ids 0 to 225, and SelectedRoute clamps to the same range.
constexpr int kDestinationItems = 226;

constexpr std::array<const char*, 3> kTargetNames = {"CONTROL", "FILTER BUS", "MASTER BUS"};
constexpr std::array<const char*, 5> kAdapterNames = {"AUTO", "DIRECT", "FOLLOW", "RECTIFY",
                                                      "SAMPLE / HOLD"};

juce::String Upper(std::string_view text) {
  return juce::String(std::string(text)).toUpperCase();
}

// Shrinks a cell by one pixel on every side, never below zero size.
juce::Rectangle<int> Inset(juce::Rectangle<int> column) {
  return {column.getX() + 1, column.getY() + 1, std::max(0, column.getWidth() - 2),
          std::max(0, column.getHeight() - 2)};
}

}  // namespace

// Everything sits in a column W wide with an 11 px left margin. For a 400 x 300 deck without the
// adapter row: W is 378 and the actions box is 90 x 25 at x 298. The header is 45 tall and the
// block 100 tall from y 53, in rows of 34, 34 and 32. The list starts at y 156 with a height of
// 133.
RoutingDeckLayout LayoutRoutingDeck(int width, int height, bool destinationVisible,
                                    bool adapterVisible) {
  RoutingDeckLayout out;
  const int W = std::max(0, width - 22);
  const int H = std::max(0, height - 16);
  const int band = std::max(0, width - 24);
  const int actionsWidth = std::min(band, 90);
  out.actions = {12 + band - actionsWidth, 8, actionsWidth, std::max(0, std::min(height - 16, 25))};
  const int header = std::min(45, H);
  // 134 and 100 are the row heights below summed with and without the adapter row. A short deck
  // cuts the block down to whatever is left under the header.
  const int blockHeight = std::min(adapterVisible ? 134 : 100, H - header);
  out.header = {11, 8, W, header};
  out.block = {11, 8 + header, W, blockHeight};

  int y = out.block.getY();
  int left = blockHeight;
  // Hands out rows from the top down, each clipped to the height still left in the block. In a
  // short deck the later rows get zero height instead of spilling into the list.
  const auto row = [&](int wanted) {
    const int h = std::max(0, std::min(wanted, left));
    const juce::Rectangle<int> r(11, y, W, h);
    y += h;
    left -= h;
    return r;
  };
  // Row 1: source, target, destination.
  {
    juce::Rectangle<int> r = row(34);
    // Source takes 34% of W but at least 92 px, and target takes 27% of W but at least 88 px of
    // what remains. Destination gets whatever is left after the two 4 px gaps.
    const int s = std::min(W, std::max(92, static_cast<int>(std::floor(0.34 * W))));
    out.source = Inset(r.removeFromLeft(s));
    r.removeFromLeft(std::min(4, r.getWidth()));
    const int t = std::min(r.getWidth(), std::max(88, static_cast<int>(std::floor(0.27 * W))));
    out.target = Inset(r.removeFromLeft(t));
    r.removeFromLeft(std::min(4, r.getWidth()));
    if (destinationVisible) out.destination = Inset(r);
  }
  out.amount = Inset(row(34));
  if (adapterVisible) {
    juce::Rectangle<int> r = row(34);
    const int a = std::min(W, std::max(92, static_cast<int>(std::floor(0.32 * W))));
    out.adapter = Inset(r.removeFromLeft(a));
    r.removeFromLeft(std::min(8, r.getWidth()));
    // Tempo gets up to 76 px at the right end, and smoothing fills the gap between it and the
    // adapter.
    out.tempo = Inset(r.removeFromRight(std::min(r.getWidth(), 76)));
    out.smoothing = Inset(r);
  }
  {
    juce::Rectangle<int> r = row(32);
    // Buttons are taken from the right: clear, then remove, then commit, with 4 px gaps. The
    // details toggle gets the rest on the left, less 8 px.
    const auto take = [&r](int w) { return r.removeFromRight(std::min(r.getWidth(), w)); };
    out.clear = Inset(take(76));
    take(4);
    out.remove = Inset(take(76));
    take(4);
    out.commit = Inset(take(72));
    out.details = {r.getX() + 1, r.getY() + 1, std::max(0, r.getWidth() - 8),
                   std::max(0, r.getHeight() - 2)};
  }
  const int listTop = out.block.getBottom() + 3;
  out.list = {11, listTop, W, std::max(0, H - header - blockHeight - 6)};
  return out;
}

int ActiveRouteCount(const dsp::Patch& patch) {
  return static_cast<int>(std::count_if(patch.route.engine.begin(), patch.route.engine.end(),
                                        [](const dsp::EngineRoute& r) { return r.enabled; }));
}

// Maps a list row to the slot of its enabled route, skipping disabled slots. With slots 1, 4 and 6
// enabled, row 2 is slot 6, while row 3 or any negative row gives kNewRouteSlot.
std::size_t ActiveRouteSlot(const dsp::Patch& patch, int row) {
  if (row < 0) return kNewRouteSlot;
  int seen = 0;
  for (std::size_t slot = 0; slot < dsp::kEngineRouteCount; ++slot)
    if (patch.route.engine[slot].enabled && seen++ == row) return slot;
  return kNewRouteSlot;
}

int MaxRoutingScroll(const dsp::Patch& patch, int listHeight) {
  // At least one row counts as visible, so 5 routes in a list that fits 2 rows allow a scroll of 3
  // rows.
  return std::max(0, ActiveRouteCount(patch) - std::max(1, listHeight / kRoutingRowHeight));
}

RoutingRowText DescribeEngineRoute(const dsp::EngineRoute& route) {
  RoutingRowText text;
  // A target that drives a control with a descriptor shows the control's own name. The second line
  // shows the planned adapter in brackets only when planning succeeds and the plan is not direct;
  // a failed plan also reads DIRECT.
  juce::String targetName = Upper(dsp::ToString(route.target));
  if (route.target == dsp::EngineRouteTarget::Control)
    if (const dsp::ControlDescriptor* d = dsp::DescriptorFor(route.control))
      targetName = Upper(d->name);
  text.first = Upper(dsp::ToString(route.source)) + "  >  " + targetName;
  const AdapterRegistry registry;
  const dsp::TypedRoutePlan plan = dsp::PlanTypedRoute(route, registry);
  text.second =
      plan.ok && !plan.plan.direct ? "[" + Upper(dsp::ToString(plan.adapter)) + "]" : kDirect;
  // The amount is shown with two decimals, so 0.55 reads as 0.55.
  text.amount = juce::String(route.amount, 2);
  return text;
}

RoutingDeck::RoutingDeck() {
  setComponentID(kRoutingDeckId);
  addAndMakeVisible(actions);
  actions.Identify(kActionsId);
  actions.onChange = [this](const dsp::Patch& next) {
    // onPanelPatch may destroy the deck, so the weak reference is checked before the deck updates
    // itself.
    const juce::WeakReference<RoutingDeck> alive(this);
    if (onPanelPatch) onPanelPatch(next);
    if (alive != nullptr) SetPatch(next);
  };
  setOpaque(false);
  setWantsKeyboardFocus(false);

  source.setComponentID("routing-source");
  // Combo item ids are the value plus one, because id 0 means no selection in a JUCE ComboBox.
  // Source value 3 is left out of the list, and the starting id 10 selects source 9.
  for (int s = 0; s <= 9; ++s)
    if (s != 3)
      source.addItem(Upper(dsp::ToString(static_cast<dsp::EngineSignalSource>(s))), s + 1);
  source.setSelectedId(10, juce::dontSendNotification);

  target.setComponentID("routing-target");
  for (int t = 0; t < 3; ++t) target.addItem(kTargetNames[static_cast<std::size_t>(t)], t + 1);
  target.setSelectedId(2, juce::dontSendNotification);

  destination.setComponentID("routing-destination");
  // Only learnable controls are offered as destinations.
  for (int id = 0; id < kDestinationItems; ++id)
    if (const dsp::ControlDescriptor* d =
            dsp::DescriptorFor(dsp::ControlId{static_cast<std::uint16_t>(id)});
        d != nullptr && d->learnable)
      destination.addItem(juce::String(std::string(d->name)), id + 1);
  destination.setSelectedId(10, juce::dontSendNotification);

  adapter.setComponentID("routing-adapter");
  for (int a = 0; a < 5; ++a) adapter.addItem(kAdapterNames[static_cast<std::size_t>(a)], a + 1);
  adapter.setSelectedId(1, juce::dontSendNotification);

  const auto slider = [](juce::Slider& s, const char* id, double low, double high, double start,
                         const char* tip) {
    s.setComponentID(id);
    s.setSliderStyle(juce::Slider::LinearHorizontal);
    s.setTextBoxStyle(juce::Slider::TextBoxRight, false, 54, 18);
    s.setRange(low, high, 0.001);
    s.setValue(start, juce::dontSendNotification);
    // Wheel input is turned off on the sliders, so the wheel falls through to the deck and scrolls
    // the route list.
    s.setScrollWheelEnabled(false);
    s.setTooltip(tip);
    ReadTypedNumbers(s);
  };
  slider(amount, "routing-amount", -2.0, 2.0, 0.55, kAmountTip);
  slider(smoothing, "routing-smoothing", 0.0, 0.5, 0.012, kSmoothingTip);
  smoothing.setTextValueSuffix(" s");

  tempo.setButtonText(kTempoFree);
  tempo.setTooltip(kTempoTip);
  details.setComponentID("routing-details");
  details.setButtonText(kDetailsClosed);
  details.setTooltip(kDetailsTip);
  // At the deck's smaller sizes the caption needs a second line to be read whole.
  details.getProperties().set(kTwoLineTextProperty, true);
  commit.setButtonText(kCommitNew);
  remove.setButtonText("REMOVE");
  clear.setButtonText("CLEAR ALL");
  remove.setEnabled(false);

  // All editor parts start hidden and never take keyboard focus. The always-present parts are
  // shown next, and the rest is left to UpdateDestinationVisibility.
  for (juce::Component* c : std::initializer_list<juce::Component*>{
           &source, &target, &destination, &adapter, &amount, &smoothing, &tempo, &details, &commit,
           &remove, &clear}) {
    c->setWantsKeyboardFocus(false);
    c->setMouseClickGrabsKeyboardFocus(false);
    addChildComponent(*c);
  }
  for (juce::Component* c :
       std::initializer_list<juce::Component*>{&source, &target, &amount, &commit, &remove, &clear})
    c->setVisible(true);

  const auto relayout = [this] {
    // Visibility must be settled before resized, because the layout reads which fields are
    // visible.
    UpdateDestinationVisibility();
    resized();
    repaint();
  };
  source.onChange = relayout;
  target.onChange = relayout;
  details.onClick = [this, relayout] {
    detailsOpen = !detailsOpen;
    details.setButtonText(detailsOpen ? kDetailsOpen : kDetailsClosed);
    details.setToggleState(detailsOpen, juce::dontSendNotification);
    relayout();
  };
  tempo.onClick = [this] { OpenTempoMenu(); };
  commit.onClick = [this] {
    // The same button adds a route when no slot is selected and updates the selected slot
    // otherwise; ShowSelectionState keeps its caption in step.
    if (selectedSlot == kNewRouteSlot) {
      if (onAddRoute) onAddRoute(SelectedRoute());
    } else if (onUpdateRoute) {
      onUpdateRoute(selectedSlot, SelectedRoute());
    }
  };
  remove.onClick = [this] {
    if (selectedSlot != kNewRouteSlot && onRemoveRoute) onRemoveRoute(selectedSlot);
  };
  clear.onClick = [this] {
    if (onClearRoutes) onClearRoutes();
  };
  UpdateDestinationVisibility();
}

RoutingDeck::~RoutingDeck() {
  // Clearing the master reference makes every weak reference to the deck null, so late patch and
  // menu callbacks do nothing.
  masterReference.clear();
}

void RoutingDeck::ShowSelectionState() {
  commit.setButtonText(selectedSlot == kNewRouteSlot ? kCommitNew : kCommitUpdate);
  remove.setEnabled(selectedSlot != kNewRouteSlot);
}

void RoutingDeck::SetPatch(const dsp::Patch& patch) {
  patch_ = patch;
  actions.SetPatch(patch_, dsp::RandomPanel::Routes);
  // If the new patch disabled the selected slot, the form falls back to describing a new route.
  if (selectedSlot != kNewRouteSlot && !patch_.route.engine[selectedSlot].enabled)
    selectedSlot = kNewRouteSlot;
  ShowSelectionState();
  // resized clamps the scroll again, because the route count may have changed.
  resized();
  repaint();
}

void RoutingDeck::SelectRoute(std::size_t slot) {
  // Slots out of range or disabled are ignored. Each field is loaded without notifications, so no
  // relayout or callback fires until the explicit calls at the end.
  if (slot >= dsp::kEngineRouteCount || !patch_.route.engine[slot].enabled) return;
  selectedSlot = slot;
  const dsp::EngineRoute& route = patch_.route.engine[slot];
  source.setSelectedId(static_cast<int>(route.source) + 1, juce::dontSendNotification);
  // Targets above 2 show as MASTER BUS, and adapters above 4 show as AUTO.
  target.setSelectedId(std::min(static_cast<int>(route.target), 2) + 1, juce::dontSendNotification);
  destination.setSelectedId(static_cast<int>(route.control) + 1, juce::dontSendNotification);
  const int adapterIndex = static_cast<int>(route.adapter);
  adapter.setSelectedId(adapterIndex <= 4 ? adapterIndex + 1 : 1, juce::dontSendNotification);
  amount.setValue(route.amount, juce::dontSendNotification);
  smoothing.setValue(route.slew, juce::dontSendNotification);
  tempoDivision = route.slew_division;
  tempo.setButtonText(juce::String(std::string(dsp::TempoLabel(tempoDivision))));
  // Smoothing is editable only while the tempo division is 0; any synced division disables the
  // slider.
  smoothing.setEnabled(tempoDivision == 0);
  UpdateDestinationVisibility();
  ShowSelectionState();
  resized();
  repaint();
}

dsp::EngineRoute RoutingDeck::SelectedRoute() const {
  // An update starts from the stored route, so fields the form does not show are kept. A new route
  // starts from defaults with bias 0.
  dsp::EngineRoute route;
  route.bias = 0.0f;
  if (selectedSlot != kNewRouteSlot) route = patch_.route.engine[selectedSlot];
  route.enabled = true;
  const int s = source.getSelectedId();
  // Reverses the item ids. For sources, ids 1 to 9 give 0 to 8, id 10 or more gives 9, and no
  // selection gives 0. Target ids 1, 2 and 3 give 0, 1 and 2. Adapter ids 1 to 5 give 0 to 4, and
  // no selection gives 0.
  route.source = static_cast<dsp::EngineSignalSource>(s >= 1 && s <= 9 ? s - 1 : s >= 10 ? 9 : 0);
  const int t = target.getSelectedId();
  route.target = static_cast<dsp::EngineRouteTarget>(t == 2 ? 1 : t == 3 ? 2 : 0);
  route.control = dsp::ControlId{
      static_cast<std::uint16_t>(std::clamp(destination.getSelectedId() - 1, 0, 225))};
  const int a = adapter.getSelectedId();
  route.adapter = static_cast<dsp::EngineRouteAdapter>(a >= 2 && a <= 4 ? a - 1 : a >= 5 ? 4 : 0);
  route.amount = static_cast<float>(amount.getValue());
  route.slew = static_cast<float>(smoothing.getValue());
  route.slew_division = tempoDivision;
  return route;
}

void RoutingDeck::UpdateDestinationVisibility() {
  const int s = source.getSelectedId();
  // Uses the same id-to-source mapping as SelectedRoute.
  const auto kind = dsp::GetSignalKind(static_cast<dsp::EngineSignalSource>(s >= 1 && s <= 9 ? s - 1
                                                                            : s >= 10        ? 9
                                                                                             : 0));
  // Only audio can feed the filter bus or the master bus.
  if (kind != SignalKind::Audio && target.getSelectedId() != 1)
    target.setSelectedId(1, juce::dontSendNotification);
  // Destination and the details toggle belong only to CONTROL targets. Adapter, smoothing and
  // tempo also need details open. Hiding them keeps their values, and SelectedRoute still reads
  // those values.
  const bool control = target.getSelectedId() == 1;
  destination.setVisible(control);
  details.setVisible(control);
  const bool extra = control && detailsOpen;
  adapter.setVisible(extra);
  smoothing.setVisible(extra);
  tempo.setVisible(extra);
}

void RoutingDeck::OpenTempoMenu() {
  // The menu is asynchronous; the weak reference makes a choice that arrives after the deck is
  // gone do nothing.
  juce::PopupMenu menu = TempoMenu(tempoDivision, patch_.performance.bpm, kTempoFirstId, 0.0, 5.0);
  juce::WeakReference<RoutingDeck> self(this);
  menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&tempo), [self](int result) {
    if (auto* deck = self.get()) deck->ChooseTempo(result);
  });
}

void RoutingDeck::ChooseTempo(int menuResult) {
  // A dismissed menu returns 0 and is ignored, along with any id outside 100 to 133. The new
  // division only changes the form; it reaches the route on the next commit.
  if (menuResult < kTempoFirstId || menuResult > kTempoFirstId + 33) return;
  tempoDivision = static_cast<std::uint8_t>(menuResult - kTempoFirstId);
  tempo.setButtonText(juce::String(std::string(dsp::TempoLabel(tempoDivision))));
  smoothing.setEnabled(tempoDivision == 0);
}

void RoutingDeck::resized() {
  // The layout is chosen from the current visibility, so callers settle visibility first.
  const RoutingDeckLayout box =
      LayoutRoutingDeck(getWidth(), getHeight(), destination.isVisible(), adapter.isVisible());
  actions.setBounds(box.actions);
  source.setBounds(box.source);
  target.setBounds(box.target);
  destination.setBounds(box.destination);
  amount.setBounds(box.amount);
  adapter.setBounds(box.adapter);
  smoothing.setBounds(box.smoothing);
  tempo.setBounds(box.tempo);
  details.setBounds(box.details);
  commit.setBounds(box.commit);
  remove.setBounds(box.remove);
  clear.setBounds(box.clear);
  listArea = box.list;
  // The scroll is clamped again, because the list height may have changed.
  scrollRows = std::clamp(scrollRows, 0, MaxRoutingScroll(patch_, listArea.getHeight()));
}

void RoutingDeck::paint(juce::Graphics& g) {
  const int W = getWidth();
  const int H = getHeight();
  // Title and hint never change, so they go into the cached housing, which is painted again only
  // on a size, theme or scale change. The list is drawn live on every frame.
  housing_.Draw(g, W, H, [W, H](juce::Graphics& hg, ui::SurfaceTheme theme) {
    visual::Panel(
        hg,
        juce::Rectangle<float>(1.0f, 1.0f, float(std::max(0, W - 2)), float(std::max(0, H - 2))),
        juce::Colours::transparentBlack, theme);
    const int band = std::max(0, std::min(H - 16, 18));
    hg.setFont(typography::Font(9.5f, true));
    hg.setColour(PaletteColour(theme, PaletteRole::Ink).withAlpha(0.82f));
    // Widths up to 124 px give the title zero width. Otherwise the title ends 112 px short of the
    // right edge, before the actions box begins.
    hg.drawText(kRoutingDeckTitle, 12, 8, W - 24 <= 100 ? 0 : W - 124, band,
                juce::Justification::centredLeft);
    hg.setFont(typography::Font(8.5f, false));
    hg.setColour(PaletteColour(theme, PaletteRole::MutedInk));
    hg.drawText(kHint, 12, 27, std::max(0, W - 24), band, juce::Justification::centredLeft);
  });
  const juce::Colour ink = PaletteColour(PaletteRole::Ink);
  const juce::Colour dim = PaletteColour(PaletteRole::MutedInk);

  bool drawn = false;
  // Draws as many whole rows as fit, starting at scrollRows; the loop stops early at the first row
  // past the last enabled route.
  if (listArea.getHeight() >= kRoutingRowHeight) {
    const int rows = listArea.getHeight() / kRoutingRowHeight;
    const int lw = listArea.getWidth();
    const int inner = std::max(lw - 20, 0);
    // The amount column takes up to 52 px at the right of the row's inner width, which is the list
    // width less 20; the route texts get the rest.
    const int amountWidth = std::min(inner, 52);
    const int T = inner - amountWidth;
    int shown = 0;
    for (int k = 0; shown < rows; ++k) {
      const std::size_t slot = ActiveRouteSlot(patch_, scrollRows + k);
      if (slot == kNewRouteSlot) break;
      const int y = listArea.getY() + kRoutingRowHeight * shown;
      g.setColour(slot == selectedSlot ? juce::Colour(ui::kAccentArgb).withAlpha(0.12f)
                                       : PaletteColour(PaletteRole::Field).withAlpha(0.76f));
      // Each row background is 44 px tall, whatever kRoutingRowHeight is.
      g.fillRoundedRectangle(listArea.withY(y).withHeight(44).toFloat(), 5.0f);
      const RoutingRowText text = DescribeEngineRoute(patch_.route.engine[slot]);
      g.setFont(typography::Font(11.5f, true));
      g.setColour(ink);
      g.drawText(text.first, listArea.getX() + 10, y + 3, T, 21, juce::Justification::centredLeft,
                 true);
      g.setFont(typography::Font(10.0f, false));
      g.setColour(dim);
      g.drawText(text.second, listArea.getX() + 10, y + 24, T, 17, juce::Justification::centredLeft,
                 true);
      g.setFont(typography::Font(13.0f, true));
      g.setColour(juce::Colour(ui::kAccentArgb));
      g.drawText(text.amount, listArea.getX() + 10 + T, y + 3, amountWidth, 38,
                 juce::Justification::centredRight);
      ++shown;
      drawn = true;
    }
  }
  // The empty text also shows when the list is too short for one row, even if routes exist.
  if (!drawn) {
    g.setFont(typography::Font(8.6f, false));
    g.setColour(dim);
    g.drawText(kEmpty, listArea.withTrimmedTop(6), juce::Justification::topLeft, true);
  }
}

void RoutingDeck::mouseUp(const juce::MouseEvent& event) {
  if (!listArea.contains(event.getPosition())) return;
  // Rows are counted from the top of the list plus the scroll offset, so the same click maps to a
  // later route after scrolling.
  const int row = (event.getPosition().y - listArea.getY()) / kRoutingRowHeight + scrollRows;
  const std::size_t slot = ActiveRouteSlot(patch_, row);
  if (slot != kNewRouteSlot) {
    SelectRoute(slot);
    return;
  }
  // Below the last row: the editor's values become the template of a new route.
  selectedSlot = kNewRouteSlot;
  ShowSelectionState();
  repaint();
}

void RoutingDeck::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) {
  if (wheel.deltaY == 0.0f) return;
  // Each wheel event moves exactly one row, whatever its size. Downward motion (negative deltaY)
  // shows later routes.
  scrollRows += wheel.deltaY < 0.0f ? 1 : -1;
  scrollRows = std::clamp(scrollRows, 0, MaxRoutingScroll(patch_, listArea.getHeight()));
  repaint();
}

}  // namespace vantorel::desktop
