/*
 * Edits the patch's fixed set of modulation routes: a list of assigned routes (a picker when
 * compact), editors for the selected route and a drawing of its source, amount and destination.
 * patch_ is a working copy; every edit changes it and goes through Submit, which hands a copy to
 * the owner's callback and feeds it back through SetPatch. SetPatch rebuilds the filtered and
 * sorted row list only when something the rows show has changed, then Refresh loads the selected
 * route into the editors. refreshing_ marks programmatic updates, so the list's and editors'
 * change handlers do not turn them into edits.
 */
#include "desktop/modulation/modulation_matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "dsp/expression.h"
#include "dsp/random_locks.h"

namespace vantorel::desktop {

namespace {

constexpr const char* kComponentId = "mod-matrix";
constexpr const char* kTitle = "MODULATION";
constexpr const char* kSelectedConnection = "SELECTED CONNECTION";
constexpr std::array<const char*, 3> kModeWords = {"Add", "Absolute", "Transform"};
constexpr std::array<const char*, 3> kModeCaptions = {"ADD", "ABSOLUTE", "TRANSFORM"};
constexpr const char* kNoRoutes = "No routes";
constexpr float kSourceTextSqueeze = 0.85f;
constexpr float kSmallestSourceText = 9.5f;
constexpr const char* kSearchPlaceholder = "Find a source or destination";
constexpr const char* kSearchTooltip =
    "Filter connections by modulator, target, or mode. Routes are not changed.";
constexpr const char* kDepthTooltip = "Amount and direction of modulation";
constexpr const char* kSavedDepthTooltip = "Saved depth applied when this connection is enabled.";
constexpr const char* kReverseTooltip =
    "Reverse the selected modulation amount without changing the connection.";
constexpr const char* kExpressionTooltip =
    "Use this row's live send in a new expression, or edit the selected expression route.";
constexpr const char* kDetailsTooltip = "Show mode, bias and smoothing for the selected route.";
constexpr const char* kSmoothingTooltip = "Smoothing time";
constexpr const char* kSyncedSmoothingTooltip =
    "Tempo-synced smoothing. Edit its sync division from the destination's modulation menu.";
constexpr const char* kAddFull = "+ CONNECTION";
constexpr const char* kAddCompact = "ADD";
constexpr const char* kDetailsCaption = "DETAILS";
constexpr const char* kLessCaption = "LESS";
constexpr const char* kEditExprCompact = "EDIT EXPR";
constexpr const char* kEditExprFull = "EDIT EXPRESSION";
constexpr const char* kUseSendCompact = "USE SEND";
constexpr const char* kUseSendFull = "USE SEND IN EXPR";
constexpr const char* kExpressionCompact = "EXPRESSION";
constexpr const char* kEmptyNoRoutes =
    "No connections yet.\n+ CONNECTION adds a route, or right-click a parameter and choose "
    "+MOD.\nExpression sources open EDIT EXPRESSION.";
constexpr const char* kEmptyFocusPrefix =
    "No connections for this parameter yet.\nAdd one here to route a source into ";
constexpr const char* kEmptySearch =
    "No connections match this search.\nClear the filter to see all routed sources.";
constexpr const char* kStateAddFirst = "Add a connection to start routing.";
constexpr const char* kStateSelect = "Select a route to inspect its polarity and amount.";
constexpr const char* kStateBypassed = "\nBypassed / send is zero";
constexpr const char* kStateLive = "\nDestination target (all modulation): ";
constexpr const char* kStateNoVoice = "\nPreview / no sounding voice for destination target";
constexpr const char* kStateNoSnapshot = "\nPreview / no audio snapshot";
constexpr const char* kBypassLabel = "Bypass modulation connection";
constexpr const char* kEnableLabel = "Enable modulation connection";
constexpr const char* kLockLabel = "Lock modulation connection";
constexpr const char* kUnlockLabel = "Unlock modulation connection";
constexpr const char* kMatrixLockLabel = "Modulation matrix lock";
constexpr const char* kRollMatrixLabel = "Roll modulation matrix";
constexpr const char* kRelationshipHint =
    "Select a route to inspect source, polarity and destination.";

// Also sets the vertical centring of the row buttons: (48 - 26) / 2 places them 11 pixels below
// the row top.
constexpr int kRowHeight = 48;
// Below this the route state stays put unless a feedback value moved past it.
constexpr float kLiveTolerance = 0.0005f;

juce::Colour Ink() {
  return PaletteColour(PaletteRole::Ink);
}
juce::Colour Muted() {
  return PaletteColour(PaletteRole::MutedInk);
}
juce::Colour Field() {
  return PaletteColour(PaletteRole::Window);
}
juce::Colour Card() {
  return PaletteColour(PaletteRole::Surface);
}
juce::Colour Edge() {
  return PaletteColour(PaletteRole::Line);
}
juce::Colour EditorFill() {
  return PaletteColour(PaletteRole::Field);
}
juce::Colour Accent() {
  return PaletteColour(PaletteRole::Accent);
}

// An unknown mode gives an empty word, which neither matches a search nor shows in the route
// state.
juce::String ModeWord(dsp::ModMode mode) {
  const auto i = static_cast<std::size_t>(mode);
  return i < kModeWords.size() ? juce::String(kModeWords[i]) : juce::String();
}

// Clamps the negative widths and heights that reducing or trimming a too-small rectangle can
// leave.
juce::Rectangle<int> Positive(juce::Rectangle<int> r) {
  return {r.getX(), r.getY(), std::max(r.getWidth(), 0), std::max(r.getHeight(), 0)};
}

// A shape-returning expression route is shown in Transform mode with the mode picker locked.
bool IsShapeExpression(const dsp::ModRoute& route) {
  return route.source == dsp::ModSourceKind::Expression && route.expression.returns_shape;
}

// Wheel scrolling and keyboard focus are turned off, so scrolling the page or typing elsewhere
// never changes a route value.
void ConfigureSlider(juce::Slider& slider, const char* id, double low, double high, double step) {
  slider.setLookAndFeel(&SharedLookAndFeel());
  slider.setComponentID(id);
  slider.setScrollWheelEnabled(false);
  slider.setSliderStyle(juce::Slider::LinearHorizontal);
  slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 68, 22);
  slider.setRange(low, high, step);
  ReadTypedNumbers(slider);
  slider.setWantsKeyboardFocus(false);
  slider.setMouseClickGrabsKeyboardFocus(false);
}

// The icon name goes into the button's "icon" property; such a button takes keyboard focus but a
// click does not grab it.
void ConfigureRowButton(juce::TextButton& button, const char* icon) {
  button.getProperties().set("icon", icon);
  button.setWantsKeyboardFocus(true);
  button.setMouseClickGrabsKeyboardFocus(false);
}

}  // namespace

// ---- layout ----------------------------------------------------------------------------------

MatrixLayout LayoutModulationMatrix(int width, int height, bool compact, bool details,
                                    bool showsMidiCc) {
  // Returns every rectangle of the matrix for one size; rectangles a mode doesn't use stay empty:
  // compact has no list, search or reverse, full size has no route picker or selected lock and
  // bypass, and without details there is no mode, bias or smoothing.
  MatrixLayout l;
  const auto bounds = juce::Rectangle<int>(0, 0, std::max(width, 0), std::max(height, 0));
  if (compact) {
    auto area = Positive(bounds.reduced(8, 3));
    const int w = area.getWidth();
    auto top = area.removeFromTop(24);
    l.strip = top.removeFromRight(90);
    l.details = top.removeFromRight(62).reduced(2, 0);
    l.add = top.removeFromRight(58).reduced(2);
    l.remove = top.removeFromRight(58).reduced(2);
    l.routePicker = top.withTrimmedRight(4);
    area.removeFromTop(18);
    auto pickers = area.removeFromTop(25);
    // The source picker takes a third of the width up to 110 pixels: a width of 300 gives 100, the
    // destination the rest.
    l.source = pickers.removeFromLeft(std::min(w / 3, 110)).reduced(2, 0);
    l.destination = pickers.reduced(3);
    area.removeFromTop(18);
    auto row = area.removeFromTop(28);
    l.selectedLock = row.removeFromRight(32).reduced(1);
    l.selectedBypass = row.removeFromRight(32).reduced(1);
    l.expression = row.removeFromRight(88).reduced(2);
    // The CC slider takes half the row up to 102 pixels; without it the depth slider fills what
    // remains after the lock, bypass and expression cells.
    if (showsMidiCc) l.midiCc = row.removeFromRight(std::min(row.getWidth() / 2, 102)).reduced(3);
    l.depth = row.reduced(3);
    if (details) {
      area.removeFromTop(18);
      auto more = area.removeFromTop(26);
      l.mode = more.removeFromLeft(w / 3).reduced(2);
      l.bias = more.removeFromLeft(std::min(w - w / 3, w / 3)).reduced(3);
      l.smoothing = more.reduced(3);
    }
    return l;
  }

  auto area = Positive(bounds.reduced(16, 10));
  const int w = area.getWidth();
  auto header = area.removeFromTop(30);
  const auto stripCell = header.removeFromRight(90);
  // A header smaller than the strip keeps it inside rather than centring it past the edges.
  l.strip = stripCell.withSizeKeepingCentre(std::min(90, stripCell.getWidth()),
                                            std::min(24, stripCell.getHeight()));
  header.removeFromRight(8);
  l.details = header.removeFromRight(84).reduced(0, 2);
  area.removeFromTop(7);
  auto toolbar = area.removeFromTop(28);
  l.add = toolbar.removeFromLeft(122);
  toolbar.removeFromLeft(6);
  l.remove = toolbar.removeFromLeft(82);
  toolbar.removeFromLeft(6);
  l.reverse = toolbar.removeFromLeft(84);
  toolbar.removeFromLeft(6);
  l.expression = toolbar.removeFromLeft(std::min(toolbar.getWidth() / 2, 140));
  toolbar.removeFromLeft(10);
  l.search = toolbar;
  area.removeFromTop(22);

  const int h = area.getHeight();
  juce::Rectangle<int> panel;
  // A wide area puts the selected-connection panel to the right of the list: a width of 1000 gives
  // 42% = 420, capped to 390.
  if (w > 759 && h >= 280) {
    panel = area.removeFromRight(std::min(w * 42 / 100, 390));
    area.removeFromRight(10);
    l.list = area;
    l.wide = true;
  } else {
    // The stacked list takes what the panel below leaves, at least 98 minus the 8 pixel gap:
    // height 400 without details gives max(178, 98) - 8 = 170, height 250 gives 90.
    const int listHeight = std::min(h, std::max(h - (details ? 266 : 222), 98) - 8);
    l.list = area.removeFromTop(listHeight);
    area.removeFromTop(std::min(8, area.getHeight()));
    panel = area;
  }
  l.emptyText = Positive(l.list.reduced(24, 18));
  l.panel = panel.toFloat();

  // Below an up to 18 pixel caption, the relationship graphic is at most 78 pixels high when wide
  // and 64 when stacked; the route state line and the editors follow under it.
  const int h4 = std::max(panel.getHeight() - 4, 0);
  const int cap = std::min(h4, 18);
  const auto graphic = Positive({panel.getX(), panel.getY() + cap + 2, panel.getWidth(),
                                 std::min(h4 - cap, l.wide ? 78 : 64)});
  l.graphic = graphic.toFloat();
  auto rest = Positive(panel.withTop(graphic.getBottom()));
  const int pw = panel.getWidth();
  // The pickers split at half the panel, capped at 150: a 390 wide panel gives a 146 pixel source
  // picker and a 232 pixel destination.
  const int half = std::min(pw / 2, 150);
  l.routeState = rest.removeFromTop(std::min(rest.getHeight(), 40));
  rest.removeFromTop(12);
  const auto pickers = rest.removeFromTop(28);
  l.source = Positive({pickers.getX() + 2, pickers.getY(), half - 4, pickers.getHeight()});
  l.destination =
      Positive({pickers.getX() + half + 4, pickers.getY(), pw - half - 8, pickers.getHeight()});
  rest.removeFromTop(16);
  auto amounts = rest.removeFromTop(28);
  if (showsMidiCc) l.midiCc = amounts.removeFromRight(std::min(pw / 3, 120)).reduced(3, 0);
  l.depth = amounts.reduced(3, 0);
  if (details) {
    rest.removeFromTop(16);
    auto more = rest.removeFromTop(28);
    // At least one pixel per third, so a zero-width panel still gives the three detail cells
    // non-negative sizes.
    const int third = std::max(pw / 3, 1);
    l.mode = more.removeFromLeft(third).reduced(2);
    l.bias = more.removeFromLeft(third).reduced(3);
    l.smoothing = more.reduced(3);
  }
  return l;
}

// ---- row actions -------------------------------------------------------------------------------

ModulationMatrix::RowActions::RowActions() {
  ConfigureRowButton(lock, "component-lock");
  ConfigureRowButton(bypass, "route-bypass");
  addAndMakeVisible(lock);
  addAndMakeVisible(bypass);
  // Clicks on the empty part of the row fall through to the list, which selects the row; only the
  // two buttons take clicks.
  setInterceptsMouseClicks(false, true);
}

void ModulationMatrix::RowActions::resized() {
  // Two 32 pixel cells from the right edge, inset by 6, each holding a 29 by 26 button centred in
  // it; lock is the outer one.
  const auto row = getLocalBounds().withTrimmedRight(6);
  const int top = (row.getHeight() - 26) / 2;
  const int lockCell = row.getRight() - 32;
  const int bypassCell = lockCell - 32;
  lock.setBounds(lockCell + (32 - 29) / 2, top, 29, 26);
  bypass.setBounds(bypassCell + (32 - 29) / 2, top, 29, 26);
}

// ---- construction ------------------------------------------------------------------------------

ModulationMatrix::ModulationMatrix() {
  setComponentID(kComponentId);
  setWantsKeyboardFocus(false);

  list_.setComponentID("mod-matrix-routes");
  list_.setModel(this);
  list_.setRowHeight(kRowHeight);
  list_.setWantsKeyboardFocus(false);
  list_.setMouseClickGrabsKeyboardFocus(false);
  addAndMakeVisible(list_);

  source_.setComponentID("route-source");
  // Item ids are the source kind plus one, so getSelectedId() - 1 in the change handler gives the
  // kind back.
  for (std::size_t k = 0; k < kSourceNames.size(); ++k)
    source_.addItem(kSourceNames[k], static_cast<int>(k) + 1);
  destination_.setComponentID("route-target");
  // Only learnable controls can be destinations; each item id is the control id plus one.
  for (int c = 0; c < static_cast<int>(dsp::kControlCount); ++c) {
    const dsp::ControlDescriptor* descriptor = dsp::DescriptorFor(static_cast<dsp::ControlId>(c));
    if (descriptor != nullptr && descriptor->learnable)
      destination_.addItem(ControlName(patch_, static_cast<dsp::ControlId>(c)), c + 1);
  }
  mode_.setComponentID("route-mode");
  for (std::size_t m = 0; m < kModeWords.size(); ++m)
    mode_.addItem(kModeWords[m], static_cast<int>(m) + 1);
  route_picker_.setComponentID("mod-matrix-route-picker");
  route_picker_.setTextWhenNothingSelected(kNoRoutes);
  for (juce::ComboBox* box : {&source_, &destination_, &mode_, &route_picker_}) {
    box->setWantsKeyboardFocus(false);
    box->setMouseClickGrabsKeyboardFocus(false);
    addAndMakeVisible(*box);
  }
  // The picker replaces the list only when compact; resized sets its visibility from then on.
  route_picker_.setVisible(false);

  search_.setComponentID("mod-matrix-search");
  search_.setFont(typography::Font(12.0f, false));
  search_.setTooltip(kSearchTooltip);
  search_.setWantsKeyboardFocus(false);
  search_.setMouseClickGrabsKeyboardFocus(false);
  addAndMakeVisible(search_);

  empty_text_.setFont(typography::Font(13.0f, false));
  empty_text_.setJustificationType(juce::Justification::centred);
  empty_text_.setInterceptsMouseClicks(false, false);
  addChildComponent(empty_text_);
  route_state_.setComponentID("mod-matrix-route-state");
  route_state_.setFont(typography::Font(11.0f, false));
  route_state_.setJustificationType(juce::Justification::centredLeft);
  route_state_.setInterceptsMouseClicks(false, false);
  addAndMakeVisible(route_state_);

  ConfigureSlider(depth_, "route-depth", -1.0, 1.0, 0.001);
  depth_.setTooltip(kDepthTooltip);
  ConfigureSlider(bias_, "route-bias", -1.0, 1.0, 0.001);
  ConfigureSlider(midi_cc_, "route-midi-cc", 0.0, 127.0, 1.0);
  midi_cc_.setTextValueSuffix(" CC");
  ConfigureSlider(smoothing_, "route-smoothing", 0.0, 5.0, 0.001);
  smoothing_.setTextValueSuffix(" s");
  for (juce::Slider* s : {&depth_, &bias_, &midi_cc_, &smoothing_}) addAndMakeVisible(*s);

  add_.setButtonText(kAddFull);
  add_.setComponentID("add-route");
  remove_.setButtonText("REMOVE");
  remove_.setComponentID("remove-route");
  reverse_.setButtonText("REVERSE");
  reverse_.setComponentID("mod-matrix-reverse");
  reverse_.setTooltip(kReverseTooltip);
  expression_.setButtonText(kEditExprFull);
  expression_.setComponentID("route-expression");
  expression_.setTooltip(kExpressionTooltip);
  details_button_.setButtonText(kDetailsCaption);
  details_button_.setComponentID("mod-matrix-details");
  details_button_.setTooltip(kDetailsTooltip);
  for (juce::TextButton* b : {&add_, &remove_, &reverse_, &expression_, &details_button_}) {
    b->setWantsKeyboardFocus(false);
    b->setMouseClickGrabsKeyboardFocus(false);
    addAndMakeVisible(*b);
  }
  selected_bypass_.setComponentID("mod-matrix-selected-bypass");
  ConfigureRowButton(selected_bypass_, "route-bypass");
  selected_lock_.setComponentID("mod-matrix-selected-lock");
  ConfigureRowButton(selected_lock_, "component-lock");
  // The selected-route buttons start hidden; resized shows them only when compact.
  addChildComponent(selected_bypass_);
  addChildComponent(selected_lock_);

  actions_.Identify(kComponentId);
  addAndMakeVisible(actions_);

  visual::Tint(*this, visual::Colour(3));
  ApplyThemeColours();

  // Handlers, in the order the musician meets them.
  actions_.onChange = [this](const dsp::Patch& next) {
    const bool lockChanged = MatrixLocked(next) != MatrixLocked(patch_);
    patch_ = next;
    Submit(lockChanged ? kMatrixLockLabel : kRollMatrixLabel);
  };
  selected_bypass_.onClick = [this] {
    if (selected_ >= 0) ToggleBypass(selected_);
  };
  selected_lock_.onClick = [this] {
    if (selected_ >= 0) ToggleRowLock(selected_);
  };
  search_.onTextChange = [this] {
    // Focus on a destination lasts only while the search still holds that destination's name; any
    // other text drops it and filters normally.
    if (focus_active_ && search_.getText() != ControlName(patch_, focus_control_))
      focus_active_ = false;
    SetPatch(patch_);
  };
  reverse_.onClick = [this] { EditSelected([](dsp::ModRoute& r) { r.depth = -r.depth; }); };
  // Ignored while the matrix fills the picker itself; a slot that is not among the listed rows is
  // ignored too.
  route_picker_.onChange = [this] {
    if (refreshing_) return;
    const int slot = route_picker_.getSelectedId() - 1;
    if (std::find(rows_.begin(), rows_.end(), slot) == rows_.end()) return;
    SelectListedSlot(slot);
    Refresh();
  };
  // Toggling details changes the layout, so resized recomputes the rectangles before the repaint.
  details_button_.onClick = [this] {
    details_shown_ = !details_shown_;
    details_button_.setToggleState(details_shown_, juce::dontSendNotification);
    details_button_.setButtonText(details_shown_ ? kLessCaption : kDetailsCaption);
    resized();
    repaint();
  };
  source_.onChange = [this] {
    const int picked = source_.getSelectedId() - 1;
    if (picked < 0) return;
    // A route switched to Expression without a valid program gets the compiled program "x" in
    // Transform mode at full depth and zero bias.
    EditSelected([picked](dsp::ModRoute& r) {
      r.source = static_cast<dsp::ModSourceKind>(picked);
      if (r.source == dsp::ModSourceKind::Expression && !r.expression.valid) {
        r.expression = dsp::CompileExpression("x");
        r.mode = dsp::ModMode::Transform;
        r.depth = 1.0f;
        r.bias = 0.0f;
      }
    });
  };
  destination_.onChange = [this] {
    const int picked = destination_.getSelectedId() - 1;
    if (picked < 0) return;
    EditSelected(
        [picked](dsp::ModRoute& r) { r.destination = static_cast<dsp::ControlId>(picked); });
  };
  mode_.onChange = [this] {
    const int picked = mode_.getSelectedId() - 1;
    if (picked < 0) return;
    EditSelected([picked](dsp::ModRoute& r) { r.mode = static_cast<dsp::ModMode>(picked); });
  };
  depth_.onValueChange = [this] {
    const auto v = static_cast<float>(depth_.getValue());
    EditSelected([v](dsp::ModRoute& r) { r.depth = v; });
  };
  bias_.onValueChange = [this] {
    const auto v = static_cast<float>(bias_.getValue());
    EditSelected([v](dsp::ModRoute& r) { r.bias = v; });
  };
  midi_cc_.onValueChange = [this] {
    // The slider value is rounded and clamped to 0..127 before narrowing to a byte.
    const auto v =
        static_cast<std::uint8_t>(std::clamp(juce::roundToInt(midi_cc_.getValue()), 0, 127));
    EditSelected([v](dsp::ModRoute& r) { r.cc = v; });
  };
  smoothing_.onValueChange = [this] {
    const auto v = static_cast<float>(smoothing_.getValue());
    EditSelected([v](dsp::ModRoute& r) { r.slew = v; });
  };
  add_.onClick = [this] {
    int free = -1;
    // Takes the first slot that is neither random-locked nor assigned, the same rule HasFreeSlot
    // uses to enable the button; with none free nothing changes.
    for (std::size_t s = 0; s < dsp::kModRouteCount && free < 0; ++s)
      if (!patch_.mod.route[s].random_locked && !patch_.mod.route[s].Assigned())
        free = static_cast<int>(s);
    if (free < 0) return;
    dsp::ModRoute route;
    route.enabled = true;
    // The new route inherits the destination of the selected route, otherwise the focused
    // destination.
    if (const dsp::ModRoute* selected = SelectedRoute())
      route.destination = selected->destination;
    else if (focus_active_)
      route.destination = focus_control_;
    patch_.mod.route[static_cast<std::size_t>(free)] = route;
    selected_ = free;
    // The search is cleared without notification, so the new route cannot be filtered out, and
    // focus survives.
    search_.setText({}, juce::dontSendNotification);
    Submit({});
  };
  remove_.onClick = [this] {
    // Clears the slot to a default route; the rebuild in SetPatch then moves the selection to the
    // first listed row if that slot is no longer listed.
    if (refreshing_ || selected_ < 0) return;
    patch_.mod.route[static_cast<std::size_t>(selected_)] = dsp::ModRoute{};
    Submit({});
  };
  expression_.onClick = [this] {
    if (selected_ >= 0 && onEditExpression) onEditExpression(static_cast<std::size_t>(selected_));
  };

  // Fills the rows, editors and empty text from the default patch before any owner patch arrives.
  SetPatch(patch_);
}

ModulationMatrix::~ModulationMatrix() {
  // The model pointer is cleared first, so the list does not call back into this matrix while it
  // is torn down.
  list_.setModel(nullptr);
  // Drops the shared look-and-feel pointer that ConfigureSlider set on each slider.
  for (juce::Slider* s : {&depth_, &bias_, &midi_cc_, &smoothing_}) s->setLookAndFeel(nullptr);
}

// ---- model
// ---------------------------------------------------------------------------------------

dsp::ModRoute* ModulationMatrix::SelectedRoute() {
  // Null for no selection (-1) or a slot past the route array.
  if (selected_ < 0 || selected_ >= static_cast<int>(dsp::kModRouteCount)) return nullptr;
  return &patch_.mod.route[static_cast<std::size_t>(selected_)];
}

bool ModulationMatrix::HasFreeSlot() const {
  return std::any_of(patch_.mod.route.begin(), patch_.mod.route.end(),
                     [](const dsp::ModRoute& r) { return !r.random_locked && !r.Assigned(); });
}

bool ModulationMatrix::Matches(int slot, const juce::String& search) const {
  // Case-insensitive substring match on source name, destination name or mode word: "lfo" finds
  // LFO 1 and LFO 2 routes, but "74" finds no CC 74 route, since the source name has no number.
  if (search.isEmpty()) return true;
  const dsp::ModRoute& route = patch_.mod.route[static_cast<std::size_t>(slot)];
  return ModSourceName(route.source).containsIgnoreCase(search) ||
         ControlName(patch_, route.destination).containsIgnoreCase(search) ||
         ModeWord(route.mode).containsIgnoreCase(search);
}

void ModulationMatrix::EditSelected(const std::function<void(dsp::ModRoute&)>& change) {
  // Programmatic editor updates during a refresh land here too; skipping them keeps them from
  // becoming patch edits.
  if (refreshing_) return;
  dsp::ModRoute* route = SelectedRoute();
  if (route == nullptr) return;
  change(*route);
  Submit({});
}

void ModulationMatrix::SelectListedSlot(int slot) {
  const auto at = std::find(rows_.begin(), rows_.end(), slot);
  if (at == rows_.end()) return;
  selected_ = slot;
  const int row = static_cast<int>(at - rows_.begin());
  // Saves and restores the flag rather than clearing it, so a call from inside a refresh keeps the
  // guard up.
  const bool was = refreshing_;
  refreshing_ = true;
  // Scrolls the list to the row and deselects others, with the list's change callback muted by the
  // flag.
  list_.selectRow(row, false, true);
  route_picker_.setSelectedId(slot + 1, juce::dontSendNotification);
  refreshing_ = was;
}

std::uint64_t ModulationMatrix::RowIdentity(const dsp::ModRoute& route) {
  // Packs what a row shows into one word: assigned in bit 0, enabled from bit 8, lock from 16,
  // source from 24, destination from 32, mode from 48. An enabled LFO-kind-1 route to control 5 in
  // mode 0 gives 1 | 1<<8 | 1<<24 | 5<<32. Depth, bias, CC and smoothing are left out, so dragging
  // them keeps the row list; SetPatch still repaints the rows.
  return (route.Assigned() ? 1ull : 0ull) | (static_cast<std::uint64_t>(route.enabled) << 8) |
         (static_cast<std::uint64_t>(route.random_locked) << 16) |
         (static_cast<std::uint64_t>(route.source) << 24) |
         (static_cast<std::uint64_t>(route.destination) << 32) |
         (static_cast<std::uint64_t>(route.mode) << 48);
}

bool ModulationMatrix::SameRouteList(const juce::String& search) const {
  // A different search text, a focus switched on or off, or a new focused control always forces a
  // rebuild.
  if (!remembered_.valid || remembered_.search != search ||
      remembered_.focusActive != focus_active_)
    return false;
  if (focus_active_ && remembered_.focus != focus_control_) return false;
  for (std::size_t s = 0; s < dsp::kModRouteCount; ++s)
    if (remembered_.identity[s] != RowIdentity(patch_.mod.route[s])) return false;
  // A macro rename forces a rebuild too, since sorting and labels use the patch's ControlName.
  for (std::size_t m = 0; m < dsp::kMacroCount; ++m)
    if (std::memcmp(remembered_.macroNames[m].data(), patch_.macro[m].name, dsp::kMacroNameBytes) !=
        0)
      return false;
  return true;
}

void ModulationMatrix::RememberRouteList(const juce::String& search) {
  remembered_.valid = true;
  remembered_.search = search;
  remembered_.focus = focus_control_;
  remembered_.focusActive = focus_active_;
  for (std::size_t s = 0; s < dsp::kModRouteCount; ++s)
    remembered_.identity[s] = RowIdentity(patch_.mod.route[s]);
  for (std::size_t m = 0; m < dsp::kMacroCount; ++m)
    std::memcpy(remembered_.macroNames[m].data(), patch_.macro[m].name, dsp::kMacroNameBytes);
}

void ModulationMatrix::SetPatch(const dsp::Patch& patch) {
  // Callers that pass patch_ itself skip the copy onto itself.
  if (&patch != &patch_) patch_ = patch;
  actions_.SetPatch(patch_, dsp::RandomPanel::Modulation);
  // Surrounding spaces do not count, so " lfo " filters like "lfo" and a space-only search matches
  // all rows.
  const juce::String search = search_.getText().trim();
  if (!SameRouteList(search)) {
    RememberRouteList(search);
    // Counts every assigned route, filtered or not; the header and empty text need the unfiltered
    // total.
    assigned_count_ = 0;
    rows_.clear();
    for (int s = 0; s < static_cast<int>(dsp::kModRouteCount); ++s) {
      const dsp::ModRoute& route = patch_.mod.route[static_cast<std::size_t>(s)];
      if (!route.Assigned()) continue;
      ++assigned_count_;
      // With focus, only routes into the focused control are listed, and the search must match as
      // well.
      if ((!focus_active_ || route.destination == focus_control_) && Matches(s, search))
        rows_.push_back(s);
    }
    // Indexed by slot, so the sort compares names without asking ControlName again per comparison.
    std::vector<juce::String> names(dsp::kModRouteCount);
    for (int s : rows_)
      names[static_cast<std::size_t>(s)] =
          ControlName(patch_, patch_.mod.route[static_cast<std::size_t>(s)].destination);
    // Sorted by destination name, ignoring case; routes to the same destination keep slot order,
    // so the order is the same on every rebuild.
    std::stable_sort(rows_.begin(), rows_.end(), [&names](int a, int b) {
      const int order =
          names[static_cast<std::size_t>(a)].compareIgnoreCase(names[static_cast<std::size_t>(b)]);
      return order != 0 ? order < 0 : a < b;
    });
    // A selection that is no longer listed falls back to the first row, or to none (-1) when the
    // list is empty.
    if (std::find(rows_.begin(), rows_.end(), selected_) == rows_.end())
      selected_ = rows_.empty() ? -1 : rows_.front();

    const bool was = refreshing_;
    // Muted so that updateContent and selectRow do not report a selection change back as a click.
    refreshing_ = true;
    list_.setVisible(!compact_);
    list_.updateContent();
    if (selected_ < 0) {
      list_.deselectAllRows();
    } else {
      const auto at = std::find(rows_.begin(), rows_.end(), selected_);
      // Selects without scrolling, so a rebuild does not move the list under the musician.
      list_.selectRow(static_cast<int>(at - rows_.begin()), true, true);
    }
    route_picker_.clear(juce::dontSendNotification);
    // Picker item ids are slot plus one, matching getSelectedId() - 1 in its handler.
    for (int s : rows_) route_picker_.addItem(RouteLabel(s), s + 1);
    route_picker_.setSelectedId(selected_ + 1, juce::dontSendNotification);
    refreshing_ = was;

    // No routes at all and no focus explains how to add one; with focus and nothing listed the
    // text names the control; otherwise the search hid every row. The text shows only when the
    // list is empty.
    if (assigned_count_ == 0 && !focus_active_)
      empty_text_.setText(kEmptyNoRoutes, juce::dontSendNotification);
    else if (focus_active_ && (assigned_count_ == 0 || rows_.empty()))
      empty_text_.setText(kEmptyFocusPrefix + ControlName(patch_, focus_control_) + ".",
                          juce::dontSendNotification);
    else
      empty_text_.setText(kEmptySearch, juce::dontSendNotification);
    empty_text_.setVisible(!compact_ && rows_.empty());
  }
  // Runs even when the rows stayed the same, since depth, bias or CC may have changed in the
  // selected route.
  Refresh();
  list_.repaint();
  repaint();
}

void ModulationMatrix::SetFeedback(const dsp::ControlFeedback* feedback) {
  const bool available = feedback != nullptr;
  const bool changed = available != feedback_available_;
  feedback_available_ = available;
  // The snapshot is copied, so the caller's buffer may change after the call.
  if (available) feedback_ = *feedback;
  // The route state text is rebuilt when availability flipped, or on each new snapshot while the
  // matrix is on screen; rows repaint for their live marks.
  if (changed || (available && isShowing())) RefreshRouteState();
  if (isShowing()) list_.repaint();
}

void ModulationMatrix::SetReducedVisuals(bool reduced) {
  const bool changed = reduced != reduced_visuals_;
  reduced_visuals_ = reduced;
  if (changed && isShowing()) list_.repaint();
}

void ModulationMatrix::SetCompact(bool compact) {
  // A mode switch forces a rebuild, since the list's and empty text's visibility are set only
  // inside it.
  if (compact != compact_) remembered_.valid = false;
  compact_ = compact;
  if (compact_) {
    // The search field is hidden when compact, so its filter and any focus are cleared rather than
    // left applied unseen.
    search_.setText({}, juce::dontSendNotification);
    focus_active_ = false;
  }
  add_.setButtonText(compact_ ? kAddCompact : kAddFull);
  expression_.setButtonText(compact_ ? kExpressionCompact : kEditExprFull);
  const int boxWidth = compact_ ? 54 : 68;
  const int boxHeight = compact_ ? 20 : 22;
  for (juce::Slider* s : {&depth_, &bias_, &midi_cc_, &smoothing_})
    s->setTextBoxStyle(juce::Slider::TextBoxRight, false, boxWidth, boxHeight);
  resized();
  SetPatch(patch_);
}

void ModulationMatrix::FocusDestination(dsp::ControlId id) {
  // Set without notification so onTextChange does not end the focus that is set next.
  search_.setText(ControlName(patch_, id), juce::dontSendNotification);
  focus_control_ = id;
  focus_active_ = true;
  SetPatch(patch_);
  // Rows are already limited to this destination, so the first listed one is selected and scrolled
  // into view.
  for (int s : rows_) {
    if (patch_.mod.route[static_cast<std::size_t>(s)].destination != id) continue;
    SelectListedSlot(s);
    list_.scrollToEnsureRowIsOnscreen(
        static_cast<int>(std::find(rows_.begin(), rows_.end(), s) - rows_.begin()));
    break;
  }
  Refresh();
}

void ModulationMatrix::SelectRoute(int slot) {
  // A slot hidden by the search or focus is ignored.
  const auto at = std::find(rows_.begin(), rows_.end(), slot);
  if (at == rows_.end()) return;
  SelectListedSlot(slot);
  list_.scrollToEnsureRowIsOnscreen(static_cast<int>(at - rows_.begin()));
  Refresh();
}

void ModulationMatrix::Refresh() {
  refreshing_ = true;
  const dsp::ModRoute* route = SelectedRoute();
  const bool selected = route != nullptr;
  // Every editor is disabled without a selection; with one, each is loaded with notifications off.
  for (juce::Component* c : std::initializer_list<juce::Component*>{
           &source_, &destination_, &mode_, &depth_, &bias_, &midi_cc_, &smoothing_, &remove_,
           &reverse_, &selected_bypass_})
    c->setEnabled(selected);
  // Disabled first and enabled again only for a selected route.
  expression_.setEnabled(false);
  add_.setEnabled(HasFreeSlot());
  if (!selected) {
    selected_lock_.setEnabled(false);
  } else {
    DescribeBypass(selected_bypass_, selected_, route->enabled);
    DescribeLock(selected_lock_, selected_, route->random_locked);
    selected_lock_.setEnabled(true);
    source_.setSelectedId(static_cast<int>(route->source) + 1, juce::dontSendNotification);
    destination_.setSelectedId(static_cast<int>(route->destination) + 1,
                               juce::dontSendNotification);
    const bool shape = IsShapeExpression(*route);
    // A shape expression shows Transform (item 3) and its mode cannot be changed.
    mode_.setSelectedId(shape ? 3 : static_cast<int>(route->mode) + 1, juce::dontSendNotification);
    mode_.setEnabled(!shape);
    depth_.setName(route->enabled ? "Depth" : "Saved depth");
    depth_.setTooltip(route->enabled ? kDepthTooltip : kSavedDepthTooltip);
    depth_.setValue(route->depth, juce::dontSendNotification);
    bias_.setValue(route->bias, juce::dontSendNotification);
    midi_cc_.setValue(route->cc, juce::dontSendNotification);
    smoothing_.setValue(route->slew, juce::dontSendNotification);
    // The CC number matters only for MIDI CC and Expression sources.
    midi_cc_.setEnabled(route->source == dsp::ModSourceKind::MidiCc ||
                        route->source == dsp::ModSourceKind::Expression);
    // A tempo-synced slew has its time set by the sync division, so the seconds slider is locked.
    const bool synced = route->slew_division != 0;
    smoothing_.setEnabled(!synced);
    smoothing_.setTooltip(synced ? kSyncedSmoothingTooltip : kSmoothingTooltip);
    expression_.setEnabled(true);
    const bool expression = route->source == dsp::ModSourceKind::Expression;
    // An Expression route offers to edit its program; any other source offers its send for a new
    // expression.
    expression_.setButtonText(expression ? (compact_ ? kEditExprCompact : kEditExprFull)
                                         : (compact_ ? kUseSendCompact : kUseSendFull));
  }
  RefreshRouteState();
  refreshing_ = false;
  // Relaid out because the CC slider's cell depends on the selected source.
  resized();
  repaint();
}

void ModulationMatrix::RefreshRouteState() {
  // Compact mode has no room for the state line.
  if (compact_) {
    route_state_.setVisible(false);
    return;
  }
  route_state_.setVisible(true);
  route_state_.setFont(typography::Font(11.0f, false));
  const dsp::ModRoute* route = SelectedRoute();
  if (route == nullptr) {
    route_state_.setText(rows_.empty() ? kStateAddFirst : kStateSelect, juce::dontSendNotification);
    route_state_.setColour(juce::Label::textColourId, Muted());
    return;
  }
  // E.g. an enabled route at depth 0.25 in Add mode reads "Amount +25%  /  Add", followed by one
  // state line.
  juce::String text = (route->enabled ? "Amount " : "Saved depth ") + SignedDepth(route->depth) +
                      "  /  " + ModeWord(route->mode);
  juce::Colour colour = Muted();
  if (!route->enabled) {
    text << kStateBypassed;
  } else if (feedback_available_ && feedback_.voice_sounding) {
    const auto target = static_cast<std::size_t>(std::min<int>(route->destination, 225));
    text << kStateLive << ActualControlText(route->destination, feedback_.live[target]);
    // Only a sounding voice gives a live value; it is drawn in the accent colour, every other
    // state in the muted colour.
    colour = Accent();
  } else if (feedback_available_) {
    text << kStateNoVoice;
  } else {
    text << kStateNoSnapshot;
  }
  route_state_.setText(text, juce::dontSendNotification);
  route_state_.setColour(juce::Label::textColourId, colour);
}

void ModulationMatrix::Submit(const juce::String& label) {
  // The owner gets a copy; whatever its callback sets, the matrix then shows this edited copy.
  const dsp::Patch edited = patch_;
  // A label picks the labelled callback when one is set; otherwise, or without a label, the plain
  // one.
  if (onLabelledEdit && label.isNotEmpty())
    onLabelledEdit(edited, label);
  else if (onPatchEdit)
    onPatchEdit(edited);
  SetPatch(edited);
}

void ModulationMatrix::ToggleBypass(int slot) {
  if (slot < 0 || slot >= static_cast<int>(dsp::kModRouteCount)) return;
  dsp::ModRoute& route = patch_.mod.route[static_cast<std::size_t>(slot)];
  const bool wasEnabled = route.enabled;
  route.enabled = !wasEnabled;
  // Keeps bypassed the inverse of the enabled state it had before.
  route.bypassed = wasEnabled;
  Submit(wasEnabled ? kBypassLabel : kEnableLabel);
}

void ModulationMatrix::ToggleRowLock(int slot) {
  if (slot < 0 || slot >= static_cast<int>(dsp::kModRouteCount)) return;
  dsp::ModRoute& route = patch_.mod.route[static_cast<std::size_t>(slot)];
  const bool wasLocked = route.random_locked;
  // The undo label names the action just done: lock when it was unlocked.
  route.random_locked = !wasLocked;
  Submit(wasLocked ? kUnlockLabel : kLockLabel);
}

void ModulationMatrix::DescribeBypass(juce::TextButton& button, int slot, bool enabled) {
  // Slots are shown from 1, so slot 0 reads "Bypass connection 1".
  const juce::String text =
      (enabled ? "Bypass connection " : "Enable connection ") + juce::String(slot + 1);
  button.setToggleState(enabled, juce::dontSendNotification);
  button.setButtonText(text);
  button.setName(text);
  button.setTooltip(text + (enabled ? ". Keep this assignment and silence its send."
                                    : ". Restore this assignment and its send."));
}

void ModulationMatrix::DescribeLock(juce::TextButton& button, int slot, bool locked) {
  const juce::String name =
      (locked ? "Unlock connection " : "Lock connection ") + juce::String(slot + 1);
  button.setToggleState(locked, juce::dontSendNotification);
  // The caption shows the state; the name and tooltip describe what a click does.
  button.setButtonText(locked ? "Locked" : "Lock");
  button.setName(name);
  button.setTooltip(
      name + (locked ? " for randomization." : " to preserve it during Randomize and Mutate."));
}

juce::String ModulationMatrix::RouteLabel(int slot) const {
  if (slot < 0 || slot >= static_cast<int>(dsp::kModRouteCount)) return {};
  const dsp::ModRoute& route = patch_.mod.route[static_cast<std::size_t>(slot)];
  // E.g. slot 2 from LFO 1 reads "3 / LFO 1  >  " and the destination name, with " (bypassed)"
  // when disabled.
  return juce::String(slot + 1) + " / " + ModSourceName(route.source) + "  >  " +
         ControlName(patch_, route.destination) + (route.enabled ? "" : " (bypassed)");
}

bool ModulationMatrix::ShowsMidiCc() const {
  // Drives both the CC slider's cell in the layout and its visibility.
  if (selected_ < 0) return false;
  const dsp::ModRoute& route = patch_.mod.route[static_cast<std::size_t>(selected_)];
  return route.source == dsp::ModSourceKind::MidiCc ||
         route.source == dsp::ModSourceKind::Expression;
}

juce::String ModulationMatrix::SignedDepth(float amount) {
  // Shown in percent: 0.256 gives 25.6, rounded to "+26%" from 10 up; 0.034 gives "+3.4%"; -0.5
  // gives "-50%".
  float value = amount * 100.0f;
  // REVERSE on a zero amount stores -0; it reads as zero, not as a negative zero.
  if (value == 0.0f) value = 0.0f;
  const juce::String number = std::abs(value) >= 10.0f
                                  ? juce::String(static_cast<int>(std::lround(value)))
                                  : juce::String(value, 1);
  return (value >= 0.0f ? "+" : "") + number + "%";
}

bool ModulationMatrix::MatrixLocked(const dsp::Patch& patch) {
  // The matrix counts as locked through its own panel lock or one it inherits.
  return patch.lock.panel[static_cast<std::size_t>(dsp::RandomPanel::Modulation)] ||
         dsp::PanelInheritedLock(patch, dsp::RandomPanel::Modulation);
}

// Maps each source kind to an index of visual::Colour: both LFOs share one, and kinds not listed
// share index 2.
unsigned ModulationMatrix::SourceColour(dsp::ModSourceKind kind) {
  switch (kind) {
    case dsp::ModSourceKind::Envelope:
      return 0;
    case dsp::ModSourceKind::Lfo1:
    case dsp::ModSourceKind::Lfo2:
      return 1;
    case dsp::ModSourceKind::Expression:
      return 3;
    case dsp::ModSourceKind::Random:
      return 4;
    default:
      return 2;
  }
}

juce::Colour ModulationMatrix::RouteColour(const dsp::ModRoute& route) const {
  // A bypassed route is drawn muted, whatever its source.
  return route.enabled ? visual::Colour(SourceColour(route.source)) : Muted();
}

juce::String ModulationMatrix::ListHeader() const {
  return juce::String(static_cast<int>(rows_.size())) + " SHOWN  /  " +
         juce::String(assigned_count_) + " CONNECTED  /  24 SLOTS";
}

// ---- list model
// ----------------------------------------------------------------------------------

int ModulationMatrix::getNumRows() {
  // The list shows only the filtered rows, not all route slots.
  return static_cast<int>(rows_.size());
}

juce::Component* ModulationMatrix::refreshComponentForRow(int row, bool,
                                                          juce::Component* existing) {
  // Rows past the list delete any component the list hands back and get none.
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    delete existing;
    return nullptr;
  }
  // An existing row component is reused; its ids and handlers are rebound each time, since a
  // reused row can now stand for another slot.
  auto* actions = dynamic_cast<RowActions*>(existing);
  if (actions == nullptr) {
    delete existing;
    actions = new RowActions();
  }
  const int slot = rows_[static_cast<std::size_t>(row)];
  const dsp::ModRoute& route = patch_.mod.route[static_cast<std::size_t>(slot)];
  actions->bypass.setComponentID("mod-matrix-row-bypass-" + juce::String(slot + 1));
  DescribeBypass(actions->bypass, slot, route.enabled);
  actions->bypass.onClick = [this, slot] { ToggleBypass(slot); };
  actions->lock.setComponentID("mod-matrix-row-lock-" + juce::String(slot + 1));
  DescribeLock(actions->lock, slot, route.random_locked);
  actions->lock.onClick = [this, slot] { ToggleRowLock(slot); };
  return actions;
}

void ModulationMatrix::selectedRowsChanged(int row) {
  // Selection changes made by the matrix itself are ignored; a click loads that route into the
  // picker and editors.
  if (refreshing_) return;
  if (row >= 0 && row < static_cast<int>(rows_.size())) {
    selected_ = rows_[static_cast<std::size_t>(row)];
    route_picker_.setSelectedId(selected_ + 1, juce::dontSendNotification);
  }
  Refresh();
}

void ModulationMatrix::paintListBoxItem(int row, juce::Graphics& g, int width, int height,
                                        bool selected) {
  // Rows narrower than 150 pixels stay blank rather than draw squeezed columns.
  if (row < 0 || row >= static_cast<int>(rows_.size()) || width < 150) return;
  const int slot = rows_[static_cast<std::size_t>(row)];
  const dsp::ModRoute& route = patch_.mod.route[static_cast<std::size_t>(slot)];
  const juce::Colour c = RouteColour(route);
  const auto W = static_cast<float>(width);
  const auto H = static_cast<float>(height);

  // The list paints its opaque field colour under every row, so the card's tint is mixed in
  // beforehand: an opaque fill is several times cheaper than a blend over 24 wide rows.
  g.setColour(Field().overlaidWith(selected ? Accent().withAlpha(0.16f) : Card().withAlpha(0.78f)));
  g.fillRoundedRectangle(4.0f, 2.0f, W - 8.0f, H - 4.0f, 6.0f);
  g.setColour(selected ? Accent().withAlpha(0.7f) : Edge().withAlpha(0.32f));
  g.drawRoundedRectangle(4.5f, 2.5f, W - 9.0f, H - 5.0f, 6.0f, selected ? 1.2f : 0.65f);
  if (selected) {
    g.setColour(c.withAlpha(0.9f));
    g.fillRoundedRectangle(4.0f, 7.0f, 3.0f, H - 14.0f, 1.5f);
  }

  // Splits the row into source, arrow and destination, and depth columns: width 600 gives inner
  // 506, source 111.3, depth 141.7, middle 253.3 and an arrow of 28.
  const float inner = std::max(std::max(W - 30.0f, 0.0f) - 64.0f, 0.0f);
  const float sourceW = std::min(inner, std::clamp(inner * 0.22f, 78.0f, 148.0f));
  const float rest = inner - sourceW;
  const float depthW = std::min(rest, std::clamp(inner * 0.28f, 118.0f, 196.0f));
  const float middle = rest - depthW;
  const float arrowW = std::min({middle, middle * 0.16f, 28.0f});
  // Rows of 4 pixels or fewer centre at 2.
  const float cy = height <= 4 ? 2.0f : H / 2.0f;

  g.setColour(c.withAlpha(selected ? 0.95f : 0.68f));
  g.fillEllipse(15.0f, cy - 4.0f, 8.0f, 8.0f);
  juce::String source = juce::String(slot + 1) + " / " + ModSourceName(route.source);
  if (route.source == dsp::ModSourceKind::MidiCc) source << " #" << static_cast<int>(route.cc);
  g.setColour(Ink());
  // The controller number ends the text and is the part that tells two rows apart: a narrow
  // column shrinks the text before it would cut the number off.
  const juce::Rectangle<float> sourceArea(28.0f, 2.0f, std::max(sourceW - 13.0f, 0.0f),
                                          std::max(H - 4.0f, 0.0f));
  g.setFont(FontToFit(typography::Font(12.0f, selected), source, sourceArea.getWidth(),
                      kSourceTextSqueeze, kSmallestSourceText));
  g.drawFittedText(source, sourceArea.toNearestInt(), juce::Justification::centredLeft, 1,
                   kSourceTextSqueeze);

  // F is where the arrow ends and the destination text begins.
  const float F = 15.0f + sourceW + arrowW;
  if (route.enabled) {
    g.setColour(selected ? Accent().withAlpha(0.9f) : c.withAlpha(0.58f));
    g.drawLine(15.0f + sourceW + 2.0f, cy, F - 5.0f, cy, 1.5f);
    juce::Path head;
    head.addTriangle(F - 8.0f, cy - 3.5f, F - 3.0f, cy, F - 8.0f, cy + 3.5f);
    g.fillPath(head);
  }
  // The destination name uses the upper part of the middle column; the mode line sits under it
  // from y 24.
  const float textW = middle - arrowW - 12.0f;
  g.setColour(Ink());
  g.drawText(
      ControlName(patch_, route.destination),
      juce::Rectangle<float>(F + 6.0f, 2.0f, std::max(textW, 0.0f), std::max(H - 17.0f, 0.0f)),
      juce::Justification::centredLeft, true);
  juce::String modeLine = "BYPASSED";
  if (route.enabled) {
    const auto m = static_cast<std::size_t>(route.mode);
    modeLine = m < kModeCaptions.size() ? kModeCaptions[m] : "";
    const auto t = static_cast<std::size_t>(std::min<int>(route.destination, 225));
    // The mode line adds DEST LIVE when a sounding voice moves the destination's live value past
    // the tolerance from its set value, unless visuals are reduced.
    if (feedback_available_ && feedback_.voice_sounding && !reduced_visuals_ &&
        std::abs(feedback_.live[t] - feedback_.values[t]) > kLiveTolerance)
      modeLine << " / DEST LIVE";
  }
  g.setColour(Muted());
  g.setFont(typography::Font(9.5f, false));
  g.drawText(
      modeLine,
      juce::Rectangle<float>(F + 6.0f, 24.0f, std::max(textW, 0.0f), std::max(H - 26.0f, 0.0f)),
      juce::Justification::centredLeft, true);

  // The depth bar is centred in its column and spans ±half for depth ±1; the dot ends at the
  // clamped depth, so a bypassed route keeps its dot in the middle.
  const float x0 = 15.0f + inner - depthW;
  const float span = std::max(depthW - 62.0f, 0.0f);
  const float px = x0 + span / 2.0f;
  const float half = std::max(span / 2.0f - 3.0f, 3.0f);
  const float y = std::max(H - 20.0f, 0.0f) / 2.0f + 10.0f;
  const float q = route.enabled ? px + std::clamp(route.depth, -1.0f, 1.0f) * half : px;
  g.setColour(Edge().withAlpha(0.55f));
  g.drawLine(px - half, y, px + half, y, 1.15f);
  g.setColour(c.withAlpha(0.95f));
  g.drawLine(px, y, q, y, 3.0f);
  g.fillEllipse(q - 2.5f, y - 2.5f, 5.0f, 5.0f);
  g.setColour(Muted());
  g.drawLine(px, y - 5.0f, px, y + 5.0f, 0.85f);

  // The value text takes the column's last 60 pixels; a bypassed route reads 0%.
  const float valueW = std::min(depthW, 60.0f);
  g.setColour(selected && route.enabled ? Ink() : c);
  g.setFont(typography::Font(12.0f, true));
  g.drawText(route.enabled ? SignedDepth(route.depth) : juce::String("0%"),
             juce::Rectangle<float>(x0 + depthW - valueW, 2.0f, valueW, H - 4.0f),
             juce::Justification::centredRight, true);
}

// ---- painting
// ------------------------------------------------------------------------------------

void ModulationMatrix::paint(juce::Graphics& g) {
  if (!compact_) {
    // The panel and title change only with size and theme; a live tick repaints over a copy.
    const auto theme = visual_v2::ThemeStorage();
    if (!housing_.isValid() || housing_.getWidth() != getWidth() ||
        housing_.getHeight() != getHeight() || housing_theme_ != theme) {
      // Opaque, over the window colour the editor sits on, so each frame copies it unblended.
      housing_ = juce::Image(juce::Image::RGB, std::max(getWidth(), 1), std::max(getHeight(), 1),
                             false, juce::SoftwareImageType());
      housing_theme_ = theme;
      juce::Graphics h(housing_);
      h.fillAll(Field());
      visual::Panel(h, getLocalBounds().toFloat(), Accent());
      h.setColour(Ink());
      h.setFont(typography::Font(16.0f, true));
      // The title stops 238 pixels short of the right edge, keeping at least one pixel of width.
      h.drawText(kTitle, juce::Rectangle<int>(20, 12, std::max(getWidth(), 239) - 238, 30),
                 juce::Justification::centredLeft, true);
    }
    // The list paints its own opaque background; nothing of the housing shows through it.
    juce::Graphics::ScopedSaveState keep(g);
    if (list_.isVisible()) g.excludeClipRegion(list_.getBounds());
    g.drawImageAt(housing_, 0, 0);
  }
  g.setColour(Muted());
  g.setFont(typography::Font(compact_ ? 9.0f : 10.0f, false));
  const dsp::ModRoute* route =
      selected_ >= 0 ? &patch_.mod.route[static_cast<std::size_t>(selected_)] : nullptr;
  // Each editor's caption sits in the 17 pixels above it, and only when the editor is visible.
  auto caption = [&g](const juce::Component& editor, const char* text) {
    if (!editor.isVisible()) return;
    g.drawText(text, juce::Rectangle<int>(editor.getX(), editor.getY() - 17, editor.getWidth(), 16),
               juce::Justification::centredLeft, true);
  };
  caption(source_, "SOURCE");
  caption(destination_, "DESTINATION");
  caption(depth_, route == nullptr || route->enabled ? "DEPTH" : "SAVED DEPTH");
  caption(midi_cc_, "MIDI CC");
  caption(mode_, "MODE");
  caption(bias_, "BIAS");
  caption(smoothing_, "SMOOTHING");
  // Compact mode draws no list header, panel or relationship.
  if (compact_) return;

  g.drawText(ListHeader(),
             juce::Rectangle<int>(list_.getX(), list_.getY() - 22, list_.getWidth(), 20),
             juce::Justification::centredLeft, true);
  const auto panel = layout_.panel;
  // The panel background is drawn only when the layout gave it an area.
  if (panel.getWidth() > 0.0f && panel.getHeight() > 0.0f) {
    g.setColour(Card().withAlpha(0.55f));
    g.fillRoundedRectangle(panel, 8.0f);
    g.setColour(Edge().withAlpha(0.45f));
    g.drawRoundedRectangle(panel.getX() + 0.5f, panel.getY() + 0.5f,
                           std::max(panel.getWidth() - 1.0f, 0.0f),
                           std::max(panel.getHeight() - 1.0f, 0.0f), 8.0f, 1.0f);
    g.setColour(Muted());
    g.setFont(typography::Font(10.0f, true));
    g.drawText(
        kSelectedConnection,
        juce::Rectangle<float>(panel.getX() + 10.0f, panel.getY() + 6.0f, panel.getWidth(), 14.0f),
        juce::Justification::centredLeft, true);
  }
  PaintRelationship(g);
}

void ModulationMatrix::PaintRelationship(juce::Graphics& g) const {
  const auto r = layout_.graphic;
  // Skipped when compact or too narrow to hold the three parts.
  if (compact_ || r.getWidth() < 40.0f) return;
  const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
  g.setColour(Field().withAlpha(0.55f));
  g.fillRoundedRectangle(x + 8.0f, y + 4.0f, w - 16.0f, std::max(h - 8.0f, 0.0f), 6.0f);
  if (selected_ < 0) {
    g.setColour(Muted());
    g.setFont(typography::Font(11.0f, false));
    g.drawFittedText(
        kRelationshipHint,
        juce::Rectangle<float>(x + 18.0f, y + 14.0f, w - 36.0f, std::max(h - 28.0f, 0.0f))
            .toNearestInt(),
        juce::Justification::centred, 2);
    return;
  }
  const dsp::ModRoute& route = patch_.mod.route[static_cast<std::size_t>(selected_)];
  const juce::Colour c = RouteColour(route);
  // Source, arrow with amount, and destination each take a third of the inner width.
  const float inner = w - 36.0f;
  const float third = inner / 3.0f;
  const float top = y + 12.0f;
  const float ht = std::max(h - 24.0f, 0.0f);
  const float cy = top + ht / 2.0f;

  g.setColour(c.withAlpha(0.9f));
  g.fillEllipse(x + 20.0f, cy - 5.0f, 10.0f, 10.0f);
  g.setColour(Ink());
  g.setFont(typography::Font(12.0f, true));
  g.drawFittedText(
      ModSourceName(route.source),
      juce::Rectangle<float>(x + 34.0f, top, std::max(third - 18.0f, 0.0f), ht).toNearestInt(),
      juce::Justification::centredLeft, 1);

  const float mx = x + 22.0f + third;
  const float mw = third - 8.0f;
  g.setFont(typography::Font(13.0f, true));
  if (route.enabled) {
    g.setColour(c.withAlpha(0.75f));
    g.drawLine(mx, cy, mx + mw - 6.0f, cy, 1.6f);
    juce::Path head;
    head.addTriangle(mx + mw - 8.0f, cy - 4.0f, mx + mw - 2.0f, cy, mx + mw - 8.0f, cy + 4.0f);
    g.fillPath(head);
    g.setColour(Ink());
    g.drawText(SignedDepth(route.depth),
               juce::Rectangle<float>(mx, top - 12.0f, std::max(mw, 0.0f), ht),
               juce::Justification::centred, true);
  } else {
    g.setColour(Muted());
    g.drawText("BYPASSED", juce::Rectangle<float>(mx, top - 12.0f, std::max(mw, 0.0f), ht),
               juce::Justification::centred, true);
  }
  g.setColour(Muted());
  g.setFont(typography::Font(9.5f, false));
  // The polarity word: "Send 0%" when bypassed, otherwise "inverted", "forward" or "zero" by the
  // sign of the depth.
  const char* polarity = !route.enabled       ? "Send 0%"
                         : route.depth < 0.0f ? "inverted"
                         : route.depth > 0.0f ? "forward"
                                              : "zero";
  g.drawText(polarity, juce::Rectangle<float>(mx, top + 10.0f, std::max(mw, 0.0f), ht),
             juce::Justification::centred, true);

  g.setColour(Ink());
  g.setFont(typography::Font(12.0f, true));
  g.drawFittedText(ControlName(patch_, route.destination),
                   juce::Rectangle<float>(x + 20.0f + 2.0f * third, top,
                                          std::max(inner - 2.0f * third - 4.0f, 0.0f), ht)
                       .toNearestInt(),
                   juce::Justification::centredLeft, 2);
}

void ModulationMatrix::resized() {
  // The layout is kept in layout_ so paint draws the panel and graphic at the same rectangles the
  // editors got.
  layout_ =
      LayoutModulationMatrix(getWidth(), getHeight(), compact_, details_shown_, ShowsMidiCc());
  const MatrixLayout& l = layout_;
  actions_.setBounds(l.strip);
  details_button_.setBounds(l.details);
  add_.setBounds(l.add);
  remove_.setBounds(l.remove);
  expression_.setBounds(l.expression);
  source_.setBounds(l.source);
  destination_.setBounds(l.destination);
  depth_.setBounds(l.depth);
  midi_cc_.setBounds(l.midiCc);
  mode_.setBounds(l.mode);
  bias_.setBounds(l.bias);
  smoothing_.setBounds(l.smoothing);
  // Each mode places only its own components; the others keep their old bounds but are hidden
  // below.
  if (compact_) {
    route_picker_.setBounds(l.routePicker);
    selected_lock_.setBounds(l.selectedLock);
    selected_bypass_.setBounds(l.selectedBypass);
  } else {
    reverse_.setBounds(l.reverse);
    search_.setBounds(l.search);
    list_.setBounds(l.list);
    empty_text_.setBounds(l.emptyText);
    route_state_.setBounds(l.routeState);
    // Keeps the empty text above the list it covers.
    empty_text_.toFront(false);
  }
  mode_.setVisible(details_shown_);
  bias_.setVisible(details_shown_);
  smoothing_.setVisible(details_shown_);
  midi_cc_.setVisible(ShowsMidiCc());
  expression_.setVisible(true);
  route_picker_.setVisible(compact_);
  selected_lock_.setVisible(compact_);
  selected_bypass_.setVisible(compact_);
  search_.setVisible(!compact_);
  reverse_.setVisible(!compact_);
  list_.setVisible(!compact_);
  empty_text_.setVisible(!compact_ && rows_.empty());
}

void ModulationMatrix::ApplyThemeColours() {
  list_.setColour(juce::ListBox::backgroundColourId, Field());
  search_.setColour(juce::TextEditor::backgroundColourId, EditorFill());
  search_.setColour(juce::TextEditor::textColourId, Ink());
  search_.setColour(juce::TextEditor::outlineColourId, Edge().withAlpha(0.65f));
  search_.setColour(juce::TextEditor::focusedOutlineColourId, Accent());
  search_.setTextToShowWhenEmpty(kSearchPlaceholder, Muted());
  empty_text_.setColour(juce::Label::textColourId, Muted());
  route_state_.setColour(juce::Label::textColourId, Muted());
}

// Theme colours are set again, then the route state recoloured, since ApplyThemeColours resets it
// to the muted colour and a live state uses the accent.
void ModulationMatrix::lookAndFeelChanged() {
  ApplyThemeColours();
  RefreshRouteState();
  repaint();
}

}  // namespace vantorel::desktop
