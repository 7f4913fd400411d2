/*
 * Builds the FM editor as loose cards placed straight on a host component and keeps them in step
 * with one patch copy. The Impl constructor creates the operator cards, shape cards, utilities
 * strip, preset row, signal view and free-routing matrix hidden on the host. It routes every graph
 * edit and option request out through the facade's callbacks, and the owner returns the accepted
 * patch through SetPatch, which runs Refresh. BuildLayout places the parts with LayoutFmRack and
 * hangs the matrix below the lowest card, while PreferredHeight reports the matching height
 * through FmRackHeight, so the two must change together. The connection shown is recognised from
 * the patch unless the musician chose Free.
 */
#include "desktop/panels/fm_compact_rack.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "desktop/foundation/envelope_control.h"
#include "desktop/foundation/filter_control.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/panels/fm_rack_cards.h"

namespace vantorel::desktop {
namespace {

namespace prop = layout_property;
using fm_rack::Connections;
using fm_rack::FreeRouting;
using fm_rack::OperatorCard;
using fm_rack::Scalars;
using fm_rack::ShapeCard;
using fm_rack::Signal;

// Host property read once at construction; when true, the utilities strip, preset row and signal
// view each paint a panel of their own.
constexpr const char* kSilverGutters = "sourceEditorSilverGutters";
constexpr const char* kAmpEnvelopeId = "amp-envelope";
constexpr const char* kAmpEnvelopeTitle = "Amp envelope";
constexpr const char* kFilterId = "filter";
constexpr const char* kFilterCardTitle = "Filter";
constexpr const char* kFilterEnvelopeId = "filter-envelope";
constexpr const char* kFilterEnvelopeTitle = "Filter envelope";
constexpr const char* kLevelAndSendsId = "level-and-sends";
constexpr const char* kLevelAndSendsTitle = "Level and sends";
constexpr const char* kAmountCaption = "Amount";
constexpr const char* kLevelCaption = "Level";
constexpr const char* kDelayCaption = "Delay";
constexpr const char* kReverbCaption = "Reverb";
constexpr const char* kDriveCaption = "Drive";
constexpr const char* kVibratoDepthCaption = "Vibrato depth";

// Control ids looked up by number: level sits in both the utilities and the level-and-sends
// strips, and 198 to 201 are the four operator output switches.
constexpr int kFmLevel = 74;
constexpr int kFmDrive = 78;
constexpr int kFmVibratoDepth = 189;
constexpr int kFirstOutput = 198;
// The rack's fixed height for its two operator rows and the right-hand columns.
constexpr int kMinimumBody = 624;
// Room the free-routing matrix adds below the body: its 14-pixel gap plus its 264-pixel height.
constexpr int kFreeRoutingRoom = 278;
constexpr int kBottomMargin = 16;
constexpr int kFreeRoutingHeight = 264;
constexpr int kFreeRoutingGap = 14;

dsp::ControlId Id(int id) {
  return static_cast<dsp::ControlId>(id);
}

// std::lround rounds halves away from zero; 0.215 × 1002 = 215.43 gives 215.
int Nearest(double v) {
  return static_cast<int>(std::lround(v));
}

// The element's bottom as the layout editor left it, when the musician moved it.
std::optional<int> SourceBottom(const juce::Component& card) {
  const juce::var* value = card.getProperties().getVarPointer(prop::kSourceBottom);
  // No property means the card sits where the layout put it.
  if (value == nullptr) return std::nullopt;
  const double bottom = static_cast<double>(*value);
  // Non-finite values are ignored, and the rest are clamped to ±1,000,000 and rounded up, so 612.2
  // becomes 613.
  if (!std::isfinite(bottom)) return std::nullopt;
  return static_cast<int>(std::ceil(std::clamp(bottom, -1.0e6, 1.0e6)));
}

// The bounds as "x y w h", e.g. "0 216 215 192", stored on each card as its default in
// BuildLayout.
juce::String BoundsText(juce::Rectangle<int> r) {
  return juce::String(r.getX()) + " " + juce::String(r.getY()) + " " + juce::String(r.getWidth()) +
         " " + juce::String(r.getHeight());
}

// Gives a part its component id and marks it as a fixed, protected member of the rack's
// composition group whose geometry the rack manages.
void SetFixedProperties(juce::Component& c, const char* id) {
  c.setComponentID(id);
  auto& p = c.getProperties();
  p.set(prop::kManagedGeometry, true);
  p.set(prop::kCompositionGroup, fm_rack::kCompositionGroup);
  p.set(prop::kCompositionFixed, true);
  p.set(prop::kProtected, true);
}

}  // namespace

// Fixed pixel offsets from the area's top: presets 0 to 88, signal 108 to 204, and operators,
// middle column and right column from 216, the last two ending at 624. Column widths are fractions
// of the width; for w = 1000 the operator columns are 215 and 200 wide at 0 and 225, the middle
// column is 235 wide at 435, and the right column takes the remaining 320 from 680.
FmRackLayout LayoutFmRack(juce::Rectangle<int> area, bool upperOpen, bool lowerOpen) {
  const int x = area.getX(), y = area.getY(), w = area.getWidth();
  const double dw = static_cast<double>(w);
  // An open row is 344 tall and a closed one 192; the lower row starts 13 pixels below the upper,
  // hence gap = r1 + 13.
  const int r1 = upperOpen ? 344 : 192;
  const int gap = upperOpen ? 357 : 205;
  const int r2 = lowerOpen ? 344 : 192;
  const int leftWidth = Nearest(0.215 * dw), secondX = x + Nearest(0.225 * dw),
            secondWidth = Nearest(0.2 * dw);
  const int middleX = x + Nearest(0.435 * dw), middleWidth = Nearest(0.235 * dw);
  // Taking the right width as w minus the rounded offset keeps its edge flush with the area
  // whatever the rounding.
  const int rightX = x + Nearest(0.68 * dw), rightWidth = w - Nearest(0.68 * dw);
  FmRackLayout layout;
  layout.presets = {x, y, w, 88};
  layout.signal = {x, y + 108, w, 96};
  layout.operators = {juce::Rectangle<int>{x, y + 216, leftWidth, r1},
                      {secondX, y + 216, secondWidth, r1},
                      {x, y + 216 + gap, leftWidth, r2},
                      {secondX, y + 216 + gap, secondWidth, r2}};
  layout.utilities = {middleX, y + 216, middleWidth, 75};
  layout.filter = {middleX, y + 300, middleWidth, 200};
  layout.levelAndSends = {middleX, y + 512, middleWidth, 112};
  layout.ampEnvelope = {rightX, y + 216, rightWidth, 199};
  layout.filterEnvelope = {rightX, y + 428, rightWidth, 196};
  return layout;
}

// Mirrors LayoutFmRack: upper is the lower row's top (216 plus the gap) and lower is its height.
// Both rows closed give 421 + 192 = 613, raised to 624; both open give 573 + 344 = 917. Closed,
// Free and unmoved gives 624 + 278 + 16 = 918.
int FmRackHeight(bool upperOpen, bool lowerOpen, bool free, int sourceBottom) {
  const int upper = upperOpen ? 573 : 421;
  const int lower = lowerOpen ? 344 : 192;
  const int body = std::max({kMinimumBody, upper + lower, sourceBottom});
  return body + (free ? kFreeRoutingRoom : 0) + kBottomMargin;
}

// Operator controls run seven per operator from 18, so 18 to 24 map to Operator1 and 39 to 45 to
// Operator4. Level is tested before the level-and-sends pair and so maps to Utilities; an id in no
// range gives None.
FmRackCard FmRackCardFor(dsp::ControlId id) {
  const int c = static_cast<int>(id);
  if (c >= 18 && c <= 45)
    return static_cast<FmRackCard>(static_cast<int>(FmRackCard::Operator1) + (c - 18) / 7);
  if (c == kFmLevel || c == kFmDrive || c == kFmVibratoDepth) return FmRackCard::Utilities;
  if (c == 130 || c == 134) return FmRackCard::LevelAndSends;
  if (c >= 96 && c <= 99) return FmRackCard::AmpEnvelope;
  if (c == 100 || c == 101) return FmRackCard::Filter;
  if (c >= 102 && c <= 106) return FmRackCard::FilterEnvelope;
  if (c >= 46 && c <= 57) return FmRackCard::FreeRouting;
  return FmRackCard::None;
}

struct FmCompactRack::Impl {
  Impl(FmCompactRack& rackFacade, juce::Component& hostComponent);

  void Refresh(const dsp::Patch& next);
  void Choose(ui::FmConnection preset);
  bool UpperOpen() const { return operators[0]->expanded || operators[1]->expanded; }
  bool LowerOpen() const { return operators[2]->expanded || operators[3]->expanded; }
  std::vector<juce::Component*> Cards();
  std::vector<musical::GraphControl*> Graphs();
  void Wire(musical::GraphControl& graph);

  FmCompactRack& rack;
  juce::Component& host;
  dsp::Patch patch;
  std::array<std::unique_ptr<OperatorCard>, 4> operators;
  Connections connections;
  Signal signal;
  FreeRouting freeRouting;
  ShapeCard ampEnvelope;
  ShapeCard filter;
  ShapeCard filterEnvelope;
  ShapeCard levelAndSends;
  Scalars utilities;
  ui::FmConnection connection = ui::FmConnection::Free;
  bool forcedFree = false;
  bool visible = false;
};

// Level is listed in both the level-and-sends strip and the utilities strip, so that control has
// two views.
FmCompactRack::Impl::Impl(FmCompactRack& rackFacade, juce::Component& hostComponent)
    : rack(rackFacade),
      host(hostComponent),
      ampEnvelope(kAmpEnvelopeId, kAmpEnvelopeTitle,
                  std::make_unique<EnvelopeControl>(
                      std::array<dsp::ControlId, 4>{Id(96), Id(97), Id(98), Id(99)})),
      filter(kFilterId, kFilterCardTitle, std::make_unique<FilterControl>(Id(100), Id(101))),
      filterEnvelope(kFilterEnvelopeId, kFilterEnvelopeTitle,
                     std::make_unique<EnvelopeControl>(
                         std::array<dsp::ControlId, 4>{Id(102), Id(103), Id(104), Id(105)})),
      levelAndSends(
          kLevelAndSendsId, kLevelAndSendsTitle,
          std::make_unique<Scalars>(std::vector<std::pair<dsp::ControlId, juce::String>>{
              {Id(kFmLevel), kLevelCaption}, {Id(130), kDelayCaption}, {Id(134), kReverbCaption}})),
      utilities({{Id(kFmDrive), kDriveCaption},
                 {Id(kFmVibratoDepth), kVibratoDepthCaption},
                 {Id(kFmLevel), kLevelCaption}}) {
  for (int n = 0; n < 4; ++n)
    operators[static_cast<std::size_t>(n)] = std::make_unique<OperatorCard>(n);
  // The filter envelope also carries control 106 as its Amount parameter. The minimum content
  // heights let its card and the level strip go below the 150 default before their viewports
  // scroll.
  filterEnvelope.graph->AddRackParameter(Id(106), kAmountCaption);
  filterEnvelope.graph->getProperties().set(fm_rack::kContentMinHeightProperty, 100);
  levelAndSends.graph->getProperties().set(fm_rack::kContentMinHeightProperty, 50);
  levelAndSends.getProperties().set(prop::kMinHeight, 112);

  // Read only here; changing the host property later does not reach the cards.
  const bool panels = static_cast<bool>(host.getProperties().getWithDefault(kSilverGutters, false));
  utilities.setComponentID(kFmUtilitiesId);
  auto& u = utilities.getProperties();
  // Unlike the preset row, signal view and matrix, the utilities strip is marked neither managed
  // nor fixed, and it takes the same composition and size properties a Card sets.
  u.set(prop::kManagedGeometry, false);
  u.set(prop::kCompositionFixed, false);
  u.set(prop::kCompositionGroup, fm_rack::kCompositionGroup);
  u.set(prop::kCompositionVersion, 2);
  u.set(prop::kCompositionMembers, 9);
  u.set(prop::kComponent, true);
  u.set(prop::kControlContainer, true);
  u.set(prop::kMinWidth, 210);
  u.set(prop::kMinHeight, 72);
  u.set(fm_rack::kSourceEditorPanelProperty, panels);
  SetFixedProperties(connections, kFmConnectionsId);
  connections.getProperties().set(prop::kMinHeight, 160);
  connections.getProperties().set(fm_rack::kSourceEditorPanelProperty, panels);
  SetFixedProperties(signal, kFmSignalFlowId);
  signal.getProperties().set(fm_rack::kSourceEditorPanelProperty, panels);
  SetFixedProperties(freeRouting, kFmFreeRoutingId);
  freeRouting.getProperties().set(prop::kCompositionFooter, true);

  // Every part starts hidden until SetVisible shows it.
  for (const auto& card : operators) host.addChildComponent(*card);
  for (ShapeCard* card : {&ampEnvelope, &filter, &filterEnvelope, &levelAndSends})
    host.addChildComponent(*card);
  host.addChildComponent(connections);
  host.addChildComponent(signal);
  host.addChildComponent(freeRouting);
  host.addChildComponent(utilities);

  // Each graph's edits leave through the facade, and its value fields are tagged with their
  // control ids.
  for (musical::GraphControl* graph : Graphs()) {
    Wire(*graph);
    fm_rack::TagControlViews(*graph);
  }
  // Opening or closing an operator changes the row heights, so the owner is asked to lay out
  // again.
  for (const auto& card : operators)
    card->onToggle = [this] {
      if (rack.onLayoutChanged) rack.onLayoutChanged();
    };
  connections.onChoose = [this](ui::FmConnection preset) { Choose(preset); };
}

std::vector<juce::Component*> FmCompactRack::Impl::Cards() {
  // Excludes the preset row, signal view and matrix, so Owns, PreferredHeight and the layout
  // properties BuildLayout writes leave them out.
  return {operators[0].get(), operators[1].get(), operators[2].get(),
          operators[3].get(), &ampEnvelope,       &filter,
          &filterEnvelope,    &levelAndSends,     &utilities};
}

// Every graph control whose edits and option requests leave through the rack.
std::vector<musical::GraphControl*> FmCompactRack::Impl::Graphs() {
  // Fourteen graphs: two per operator, one per shape card, the matrix and the utilities strip.
  std::vector<musical::GraphControl*> graphs;
  for (const auto& card : operators) {
    graphs.push_back(&card->values);
    graphs.push_back(&card->envelope);
  }
  for (ShapeCard* card : {&ampEnvelope, &filter, &filterEnvelope, &levelAndSends})
    graphs.push_back(card->graph.get());
  graphs.push_back(&freeRouting);
  graphs.push_back(&utilities);
  return graphs;
}

void FmCompactRack::Impl::Wire(musical::GraphControl& graph) {
  // The rack's own copy is not touched here: the owner hands the edited patch back.
  graph.onChange = [this](const dsp::Patch& edited) {
    // Passes an empty label; only connection presets name their edit.
    if (rack.onEdit) rack.onEdit(edited, {});
  };
  graph.onControlMenu = [this](dsp::ControlId id, juce::Component* component) {
    if (rack.onControlOptions) rack.onControlOptions(id, component);
  };
}

// wasFree is taken before the connection is re-read, so the owner hears of a layout change only
// when the matrix appears or disappears.
void FmCompactRack::Impl::Refresh(const dsp::Patch& next) {
  const bool wasFree = connection == ui::FmConnection::Free;
  patch = next;
  // A chosen Free holds even when the patch matches a preset; otherwise the connection is
  // recognised from the patch.
  connection = forcedFree ? ui::FmConnection::Free : ui::RecognizeFmConnection(patch);
  for (const auto& button : connections.buttons)
    button->setToggleState(button->preset == connection, juce::dontSendNotification);
  for (const auto& card : operators) {
    card->patch = patch;
    card->values.SetPatch(patch);
    card->envelope.SetPatch(patch);
    card->repaint();
  }
  for (ShapeCard* card : {&ampEnvelope, &filter, &filterEnvelope, &levelAndSends}) {
    card->patch = patch;
    card->graph->SetPatch(patch);
    card->repaint();
  }
  freeRouting.SetPatch(patch);
  utilities.SetPatch(patch);
  signal.patch = patch;
  signal.connection = connection;
  signal.repaint();
  // The matrix adds 278 pixels to the height, hence the layout call when Free-ness flips.
  const bool free = connection == ui::FmConnection::Free;
  freeRouting.setVisible(free && visible);
  if (free != wasFree && rack.onLayoutChanged) rack.onLayoutChanged();
}

// connection is set before Refresh runs, so Refresh's own flip test compares against the new value
// and seldom fires; the unconditional onLayoutChanged at the end covers that. Refresh is handed a
// temporary copy so its argument never aliases the member it assigns.
void FmCompactRack::Impl::Choose(ui::FmConnection preset) {
  connection = preset;
  forcedFree = preset == ui::FmConnection::Free;
  // Free changes nothing in the patch; only a named preset edits a copy and reports it, labelled
  // with the prefix followed by the preset's name.
  if (!forcedFree) {
    dsp::Patch edited = patch;
    ui::ApplyFmConnection(edited, preset);
    if (rack.onEdit) {
      const auto name = ui::kFmConnectionNames[static_cast<std::size_t>(preset)];
      rack.onEdit(edited, kFmConnectionsEditPrefix +
                              juce::String::fromUTF8(name.data(), static_cast<int>(name.size())));
    }
  }
  // The owner may already have handed the edited patch back from inside onEdit.
  Refresh(dsp::Patch(patch));
  // Runs whether or not Refresh saw a flip.
  if (rack.onLayoutChanged) rack.onLayoutChanged();
}

// ---- facade ---------------------------------------------------------------------------------

FmCompactRack::FmCompactRack(juce::Component& host) : impl(std::make_unique<Impl>(*this, host)) {}

// Destroys the cards while the facade's callbacks they call are still alive.
FmCompactRack::~FmCompactRack() {
  impl.reset();
}

void FmCompactRack::SetPatch(const dsp::Patch& patch) {
  impl->Refresh(patch);
}

// The matrix follows the same Free test as Refresh.
void FmCompactRack::SetVisible(bool visible) {
  impl->visible = visible;
  for (juce::Component* card : impl->Cards()) card->setVisible(visible);
  impl->connections.setVisible(visible);
  impl->signal.setVisible(visible);
  impl->freeRouting.setVisible(visible && impl->connection == ui::FmConnection::Free);
}

// Width plays no part. The height comes from the row states, Free and the deepest moved card
// bottom, which is relative to the area's top.
int FmCompactRack::PreferredHeight(int width) const {
  juce::ignoreUnused(width);
  int bottom = 0;
  for (const juce::Component* card : impl->Cards())
    if (const auto b = SourceBottom(*card)) bottom = std::max(bottom, *b);
  return FmRackHeight(impl->UpperOpen(), impl->LowerOpen(),
                      impl->connection == ui::FmConnection::Free, bottom);
}

// For an area at y = 0 with both rows closed, the lowest cards end at 624. The matrix then sits at
// 638 to 902, and with the 16-pixel margin that fills the 918 PreferredHeight asks for.
void FmCompactRack::BuildLayout(juce::Rectangle<int> area, bool editing) {
  Impl& m = *impl;
  const FmRackLayout layout = LayoutFmRack(area, m.UpperOpen(), m.LowerOpen());
  m.connections.setBounds(layout.presets);
  m.signal.setBounds(layout.signal);
  for (std::size_t n = 0; n < 4; ++n) m.operators[n]->setBounds(layout.operators[n]);
  m.utilities.setBounds(layout.utilities);
  m.filter.setBounds(layout.filter);
  m.levelAndSends.setBounds(layout.levelAndSends);
  m.ampEnvelope.setBounds(layout.ampEnvelope);
  m.filterEnvelope.setBounds(layout.filterEnvelope);
  const int y = area.getY();
  int bottom = y + kMinimumBody;
  for (juce::Component* card : m.Cards()) {
    // Each card records the area's top and its default bounds. While editing, its children stop
    // taking clicks; the card itself never takes them.
    card->getProperties().set(prop::kSourceOriginY, y);
    card->getProperties().set(prop::kCompositionDefault, BoundsText(card->getBounds()));
    card->setInterceptsMouseClicks(false, !editing);
    bottom = std::max(bottom, card->getBottom());
    // A moved bottom is relative to the area, so y is added.
    if (const auto b = SourceBottom(*card)) bottom = std::max(bottom, y + *b);
  }
  m.freeRouting.setBounds(area.getX(), bottom + kFreeRoutingGap, area.getWidth(),
                          kFreeRoutingHeight);
  // The matrix and utilities strip block clicks entirely while editing.
  m.freeRouting.setInterceptsMouseClicks(!editing, !editing);
  m.utilities.setInterceptsMouseClicks(!editing, !editing);
}

// Level, drive and vibrato depth resolve to the utilities strip first, since level also sits in
// the level-and-sends strip. Other ids are sought across the operator and shape graphs in card
// order, then among the four output switches, then in the matrix and finally in the utilities
// strip.
juce::Component* FmCompactRack::ControlView(dsp::ControlId id) const {
  Impl& m = *impl;
  const int c = static_cast<int>(id);
  if (c == kFmLevel || c == kFmDrive || c == kFmVibratoDepth) return m.utilities.ControlView(id);
  std::vector<musical::GraphControl*> order;
  for (const auto& card : m.operators) {
    order.push_back(&card->values);
    order.push_back(&card->envelope);
  }
  for (ShapeCard* card : {&m.ampEnvelope, &m.filter, &m.filterEnvelope, &m.levelAndSends})
    order.push_back(card->graph.get());
  for (musical::GraphControl* graph : order)
    if (juce::Component* view = graph->ControlView(id)) return view;
  if (c >= kFirstOutput && c < kFirstOutput + 4)
    return &m.freeRouting.outputs[static_cast<std::size_t>(c - kFirstOutput)];
  if (juce::Component* view = m.freeRouting.ControlView(id)) return view;
  return m.utilities.ControlView(id);
}

// Operator cards follow the enum order, so Operator3 minus Operator1 picks index 2.
juce::Component* FmCompactRack::CardFor(dsp::ControlId id) const {
  Impl& m = *impl;
  const FmRackCard card = FmRackCardFor(id);
  switch (card) {
    case FmRackCard::Operator1:
    case FmRackCard::Operator2:
    case FmRackCard::Operator3:
    case FmRackCard::Operator4:
      return m
          .operators[static_cast<std::size_t>(static_cast<int>(card) -
                                              static_cast<int>(FmRackCard::Operator1))]
          .get();
    case FmRackCard::AmpEnvelope:
      return &m.ampEnvelope;
    case FmRackCard::Filter:
      return &m.filter;
    case FmRackCard::FilterEnvelope:
      return &m.filterEnvelope;
    case FmRackCard::LevelAndSends:
      return &m.levelAndSends;
    case FmRackCard::Utilities:
      return &m.utilities;
    case FmRackCard::FreeRouting:
      return &m.freeRouting;
    case FmRackCard::None:
      break;
  }
  return nullptr;
}

std::vector<juce::Component*> FmCompactRack::Cards() const {
  return impl->Cards();
}

// True for any of the nine cards or anything inside them; the preset row, signal view and matrix
// do not count.
bool FmCompactRack::Owns(const juce::Component& component) const {
  for (const juce::Component* card : impl->Cards())
    if (&component == card || card->isParentOf(&component)) return true;
  return false;
}

ui::FmConnection FmCompactRack::Connection() const {
  return impl->connection;
}

}  // namespace vantorel::desktop
