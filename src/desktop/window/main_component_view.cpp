// The main window's geometry and its own painting: everything that places or draws the children
// from the window size and the view flags.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/housing_pieces.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/typography.h"
#include "desktop/window/main_component.h"

namespace vantorel::desktop {

namespace {

// The tint handed to visual::Panel behind the inspector caption in PaintCaption; unlike the
// ShellColours below, it is the same for every surface theme.
constexpr juce::uint32 kCaptionTint = 0xff2597ff;

// Window colours by surface theme (silver, graphite, obsidian).
struct ShellColours {
  // band fills the top bar and the keyboard deck, pill is the mode-button pill, the morph pill's
  // gradient start and the inspector group fill, pillEnd is the morph gradient's end, line is
  // every divider and outline, and caption is the inspector caption's text.
  juce::uint32 band, pill, pillEnd, line, caption;
};
// One row per surface theme, indexed by the theme's underlying value through ColoursFor.
constexpr std::array<ShellColours, 3> kShellColours = {{
    {0xfff5f6f6, 0xffe8ebed, 0xfffcfcfb, 0xffaeb5ba, 0xff58626a},
    {0xff11171b, 0xff0c1114, 0xff171e23, 0xff3a454d, 0xff929da5},
    {0xff090d10, 0xff05080a, 0xff0d1216, 0xff313b42, 0xff89949c},
}};

// The index is clamped to 2, so a theme value past the third row reads the last row rather than
// out of the array; for example, a value of 5 gives row 2.
const ShellColours& ColoursFor(SurfaceTheme theme) {
  return kShellColours[std::min<std::size_t>(static_cast<std::size_t>(theme), 2)];
}

constexpr const char* kSoundDesignCaption = "SOUND DESIGN";
constexpr const char* kArrangeControlsCaption = "ARRANGE CONTROLS";
constexpr const char* kFallbackGroup = "CONTROLS";
constexpr const char* kFilterGroup = "FILTER";
// On engine performance surfaces, LayoutInspector moves groups with these names to the front in
// this order.
constexpr std::array<const char*, 4> kEngineGroupOrder = {"ENGINE", "FILTER", "AMP ADSR",
                                                          "FILTER ADSR"};
// The back button's caption is set again on each resized pass: BACK for routing shown as a page,
// CLOSE ROUTING for the routing overlay, and BACK TO SOUND otherwise.
constexpr const char* kBackCaption = "BACK";
constexpr const char* kBackToSoundCaption = "BACK TO SOUND";
constexpr const char* kCloseRoutingCaption = "CLOSE ROUTING";
constexpr const char* kPerformCaption = "PERFORM";
constexpr const char* kKeysShownCaption = "KEYS -";
constexpr const char* kOctaveDownCaption = "-";
constexpr const char* kOctaveUpCaption = "+";
constexpr const char* kKeysHiddenCaption = "KEYS +";
// LayoutInspector picks one of these two tooltips for the filter box: the first on the shared
// Subtractive and Hybrid surfaces, the second on an engine surface.
constexpr const char* kFilterBusTooltip = "Filter Bus response";
constexpr const char* kEngineFilterTooltip = "Selected engine filter response";

// True only for the four engine performance surfaces. In LayoutInspector these surfaces get the
// engine's own filter box, the source, send and effect tabs, the step row, and the filter-related
// controls regrouped under FILTER.
bool IsEnginePerformanceSurface(dsp::ControlSurface surface) {
  using S = dsp::ControlSurface;
  return surface == S::PerfSub || surface == S::PerfFm || surface == S::PerfAdd ||
         surface == S::PerfWavetable;
}

// Each Take helper clamps n into [0, remaining size], so a request never removes more than is
// left. For example, a 10-px-high area asked for 18 gives up all 10 and is left empty, and a
// negative n removes nothing.
juce::Rectangle<int> TakeTop(juce::Rectangle<int>& r, int n) {
  return r.removeFromTop(std::clamp(n, 0, r.getHeight()));
}
juce::Rectangle<int> TakeBottom(juce::Rectangle<int>& r, int n) {
  return r.removeFromBottom(std::clamp(n, 0, r.getHeight()));
}
juce::Rectangle<int> TakeLeft(juce::Rectangle<int>& r, int n) {
  return r.removeFromLeft(std::clamp(n, 0, r.getWidth()));
}

// Negative sizes become zero, so an inset taken on an area smaller than the inset yields an empty
// rectangle instead of a negative size. For example, width 20 minus 24 gives 0.
juce::Rectangle<int> Clamped(int x, int y, int w, int h) {
  return {x, y, std::max(w, 0), std::max(h, 0)};
}

// The pill painted behind the A/B morph row reaches a little past the row's controls.
juce::Rectangle<int> MorphPill(juce::Rectangle<int> row) {
  // Both painting and MorphRowUnderLayoutTools use this rectangle, so the hit test against the
  // tool panel matches the pill that is drawn.
  return row.expanded(6, 3);
}

}  // namespace

// This is the exact negation of PerformanceMode: design holds only while none of the three
// performance views is shown.
bool MainComponent::DesignMode() const {
  return !performance_shown_ && !classic_shown_ && !modelling_shown_;
}

bool MainComponent::PerformanceMode() const {
  return performance_shown_ || classic_shown_ || modelling_shown_;
}

// Delegates to the free function of the same name. The result is read by resized, by the handle
// placement and by the shell picture key, so all of them agree on where the deck starts.
int MainComponent::KeyboardDeckHeight() const {
  return desktop::KeyboardDeckHeight(getWidth(), keyboard_deck_shown_,
                                     patch_.performance.keyboard.enabled, PerformanceMode(),
                                     key_height_);
}

// Carves R in order: the top bar off the top, the keyboard deck off the bottom, then the status
// line, the browser column and an optional arrange strip. Pages, overlays and the workspace share
// what is left. Each Take shrinks R, so reordering these steps moves every later region.
void MainComponent::resized() {
  const int W = getWidth();
  const int H = getHeight();
  juce::Rectangle<int> R = getLocalBounds();
  LayoutTopBar(R);

  // The deck is taken before the status line, so the 18-px status line sits directly above the
  // deck.
  LayoutKeyboard(TakeBottom(R, KeyboardDeckHeight()));

  // The status label spans the remaining width less 12 px on each side.
  const auto status = TakeBottom(R, 18);
  status_label_.setBounds(
      Clamped(R.getX() + 12, status.getY(), R.getWidth() - 24, status.getHeight()));
  // A short workspace lets the floating sequencer grow down over the status line, not further.
  workspace_.SetHostBottom(status.getBottom());

  // Browser column: beside the workspace, or over the performance board when the board would
  // otherwise get too narrow.
  const bool board = performance_shown_ && !classic_shown_ && !modelling_shown_;
  // PlaceBrowserColumn decides the column's width and whether it floats. The board flag applies
  // only when the plain performance board is shown.
  const BrowserColumn column = PlaceBrowserColumn(W, R.getWidth(), browser_width_, board);
  patch_browser_.setVisible(browser_shown_);
  // A floating column uses withWidth without removing anything from R, so the workspace keeps its
  // full width and the browser lies over it. A docked column is removed from R by TakeLeft.
  const bool floating = browser_shown_ && column.floating;
  if (browser_shown_) {
    juce::Rectangle<int> columnArea =
        floating ? R.withWidth(column.width) : TakeLeft(R, column.width);
    // The browser is inset 4 px at the sides and 2 px top and bottom of the full remaining height.
    patch_browser_.setBounds(
        Clamped(columnArea.getX() + 4, R.getY() + 2, columnArea.getWidth() - 8, R.getHeight() - 4));
  }

  const bool design = DesignMode();
  // The workspace lays out its design view or its shell from this flag; what it shows inside
  // (classic view, Your Controls, editors) is its navigation's, which the handlers set.
  workspace_.SetDesign(!performance_shown_ && !classic_shown_);
  // The LAYOUT tab sits at the workspace's left edge.
  layout_editor_.tabAnchor = R;
  layout_editor_.resized();
  // While arranging, a 50-px strip at the left of the area is removed from R, so pages and the
  // workspace start to its right.
  if (layout_editing_) TakeLeft(R, 50);

  // Routing opens as a centred overlay only in design mode outside learn mode. Otherwise a routing
  // request becomes a full page, so pageShown is true when routing is requested in performance
  // mode.
  const bool routingOpen = routing_requested_ && design && !learn_mode_;
  const bool pageShown = inspector_shown_ || (routing_requested_ && !routingOpen) ||
                         (!routing_requested_ && !inspector_shown_ && learn_mode_);

  // The workspace is hidden whenever a page covers the area or the modelling views take it.
  const bool workspaceVisible = !pageShown && !modelling_shown_;
  performance_viewport_.setVisible(workspaceVisible);
  workspace_.setVisible(workspaceVisible);
  // The viewport gets its bounds even while hidden, so that LayoutPerformanceCanvas sizes the
  // workspace from the current area.
  performance_viewport_.setBounds(R);
  LayoutPerformanceCanvas();

  // performance_layout_ 2 selects the modelling view and 3 or more the heritage view. Both views
  // share the same bounds and only one is visible.
  modelling_view_.setVisible(modelling_shown_ && performance_layout_ == 2 && !pageShown);
  heritage_view_.setVisible(modelling_shown_ && performance_layout_ >= 3 && !pageShown);
  modelling_view_.setBounds(R);
  heritage_view_.setBounds(R);

  // Hide every page control before the page in use shows its own.
  graph_view_.setVisible(false);
  sound_field_.setVisible(false);
  routing_deck_.setVisible(false);
  inspector_viewport_.setVisible(false);
  panel_actions_.setVisible(false);
  inspector_title_label_.setVisible(false);
  for (auto* tab : {&source_button_, &shape_button_, &mix_button_, &env_button_, &voice_button_,
                    &space_button_, &motion_button_, &filter_button_, &delay_send_button_,
                    &reverb_send_button_, &page_back_button_, &page_forward_button_})
    tab->setVisible(false);
  filter_type_box_.setVisible(false);
  for (auto& b : release_stage_buttons_) b.setVisible(false);
  for (auto& b : architecture_buttons_) b.setVisible(false);
  for (auto& b : source_buttons_) b.setVisible(false);
  for (auto& b : effect_buttons_) b.setVisible(false);
  for (auto& b : step_buttons_) b.setVisible(false);
  // Cleared here and set again only by LayoutInspector. An empty rectangle makes PaintCaption draw
  // nothing, and it also changes the shell picture key.
  inspector_caption_rect_ = {};

  // The caption is reset to BACK TO SOUND on each pass; the routing branches below replace it when
  // routing is shown.
  back_to_sound_button_.setVisible(pageShown || routingOpen);
  back_to_sound_button_.setButtonText(kBackToSoundCaption);
  source_box_.setVisible(inspector_shown_ && !learn_mode_);

  // The page band is 38 px high. The back button is at most 156 px wide, inset 22 px, followed by
  // a gap of at most 14 px and a source box of at most 230 px. rest shrinks as each takes its
  // share: with R 300 px wide, rest is 256, the button gets 156, the gap 14 and the box 86.
  if (pageShown) {
    const auto band = TakeTop(R, 38);
    int rest = std::max(R.getWidth() - 44, 0);
    const int w1 = std::min(rest, 156);
    back_to_sound_button_.setBounds(R.getX() + 22, band.getY() + 2, w1,
                                    std::max(band.getHeight() - 4, 0));
    rest -= w1;
    const int gap = std::min(rest, 14);
    rest -= gap;
    source_box_.setBounds(R.getX() + 22 + w1 + gap, band.getY() + 2, std::min(rest, 230),
                          std::max(band.getHeight() - 4, 0));
    // ComboBox IDs are the surface's enum value plus 1, because JUCE treats ID 0 as no selection.
    source_box_.setSelectedId(static_cast<int>(inspector_surface_) + 1, juce::dontSendNotification);
  }

  // Outside learn mode the inspector page shows its seven tabs here. The filter, send and
  // page-arrow buttons become visible only through LayoutInspector on engine surfaces.
  if (inspector_shown_ && !learn_mode_) {
    inspector_viewport_.setVisible(true);
    panel_actions_.setVisible(true);
    inspector_title_label_.setVisible(true);
    for (auto* tab : {&source_button_, &shape_button_, &mix_button_, &env_button_, &voice_button_,
                      &space_button_, &motion_button_})
      tab->setVisible(true);
    // The inspector area is inset 20 px at the sides and 2 px top and bottom.
    LayoutInspector(Clamped(R.getX() + 20, R.getY() + 2, R.getWidth() - 40, R.getHeight() - 4));
  }

  // The deck is visible whenever routing is requested outside learn mode, either as a page or as
  // the overlay below.
  routing_deck_.setVisible(routing_requested_ && !learn_mode_);
  if (!routingOpen) {
    if (routing_requested_) {
      back_to_sound_button_.setButtonText(kBackCaption);
      routing_deck_.setBounds(
          Clamped(R.getX() + 22, R.getY() + 10, R.getWidth() - 44, R.getHeight() - 20));
    }
  } else {
    // Overlay routing: the panel is at most 880x480, centred in R less 24/18 px margins. The close
    // button, at most 150 px wide and 32 px high, sits at its top right, with the deck below it.
    // For R 1200x800: w1 1152, h1 764, px is R.x+160, py is R.y+160, bh 32.
    const int w1 = std::max(R.getWidth() - 48, 0);
    const int h1 = std::max(R.getHeight() - 36, 0);
    const int pw = std::min(w1, 880);
    const int ph = std::min(h1, 480);
    const int px = R.getX() + (w1 - pw) / 2 + 24;
    const int py = R.getY() + (h1 - ph) / 2 + 18;
    const int bh = std::min(h1, 32);
    back_to_sound_button_.setButtonText(kCloseRoutingCaption);
    back_to_sound_button_.setBounds(px + pw - std::min(w1, 150), py, std::min(w1, 150), bh);
    routing_deck_.setBounds(px, py + bh, pw, std::max(ph - bh, 0));
    // The deck is raised first and the button second, so the button stays clickable above the
    // deck.
    routing_deck_.toFront(false);
    back_to_sound_button_.toFront(false);
  }

  learn_drop_zone_.setVisible(learn_mode_);
  // The learn drop zone is inset 44 px at the sides and 22 px top and bottom, and is raised over
  // whatever shares the area.
  if (learn_mode_) {
    learn_drop_zone_.setBounds(
        Clamped(R.getX() + 44, R.getY() + 22, R.getWidth() - 88, R.getHeight() - 44));
    learn_drop_zone_.toFront(false);
  }
  // The size grips of arrange mode.
  key_height_handle_.setVisible(layout_editing_ && keyboard_deck_shown_);
  // The key-height grip sits 8 px above the deck's top edge, 30 px from the window's right edge.
  key_height_handle_.setBounds(getWidth() - 30, getHeight() - KeyboardDeckHeight() - 8, 20, 20);
  browser_handle_.setVisible(layout_editing_ && browser_shown_);
  // The browser grip is placed from the browser bounds set above, at its bottom right corner.
  browser_handle_.setBounds(patch_browser_.getRight() - 8, patch_browser_.getBottom() - 24, 20, 20);
  inspector_handle_.setVisible(layout_editing_ && inspector_shown_ && !learn_mode_);
  // The inspector grip follows the viewport's bounds. It is visible only when LayoutInspector has
  // just placed the viewport on this pass.
  inspector_handle_.setBounds(inspector_viewport_.getRight() - 22, inspector_viewport_.getY(), 20,
                              20);
  for (auto* handle : {&key_height_handle_, &browser_handle_, &inspector_handle_})
    handle->toFront(false);

  // The overlay covers the window and imposes the saved arrangement on what was just placed.
  layout_editor_.setBounds(getLocalBounds());
  layout_editor_.Apply();
  layout_editor_.toFront(false);
  workspace_.UpdateSourceOverlay();
  // Raising the floating browser above the overlay would cover its size grip, so the grip is
  // raised again after it.
  if (floating) {
    patch_browser_.toFront(false);
    // The browser's own size grip must stay reachable above it.
    if (layout_editing_) browser_handle_.toFront(false);
  }

  // The expression editor is shown while an expression edit names a control, that is, while the
  // control is anything other than dsp::kNoControl.
  const bool expressionShown = expression_edit_.control != dsp::kNoControl;
  expression_window_.setVisible(expressionShown);
  if (expressionShown) {
    // In design mode the editor sits inside the viewport, inset 14 px, leaving up to 80 px free at
    // the left, and is capped at 760x650. For a 1000x700 viewport: vw 972, vh 672, x is V.x+94,
    // width 760, height 650.
    if (DesignMode()) {
      const auto V = performance_viewport_.getBounds();
      const int vw = std::max(V.getWidth() - 28, 0);
      const int vh = std::max(V.getHeight() - 28, 0);
      const int left = std::min(vw, 80);
      expression_window_.setBounds(V.getX() + left + 14, V.getY() + 14,
                                   std::min(std::max(vw - left, 0), 760), std::min(vh, 650));
    } else {
      // Otherwise the editor is centred in the window at most 792x682 less a 32-px margin, which
      // gives the same 760x650 cap as design mode.
      const int ew = std::max(std::min(W, 792) - 32, 0);
      const int eh = std::max(std::min(getHeight(), 682) - 32, 0);
      expression_window_.setBounds((W - ew) / 2, (getHeight() - eh) / 2, ew, eh);
    }
    expression_window_.toFront(false);
    // While arranging, the overlay is raised again so the editor cannot cover it.
    if (layout_editing_) layout_editor_.toFront(false);
  }
  // The sketchpad is centred horizontally, at most 1120 px wide, inside 16-px margins below the
  // top bar. For W 1400: w1 1368, sw 1120, x 140.
  chord_sketchpad_.setVisible(sketchpad_shown_);
  if (sketchpad_shown_) {
    const int w1 = std::max(W - 32, 0);
    const int sw = std::min(w1, 1120);
    chord_sketchpad_.setBounds((w1 - sw) / 2 + 16, top_bar_height_ + 16, sw,
                               std::max(std::max(H - 32, 0) - top_bar_height_, 0));
    chord_sketchpad_.toFront(false);
  }
}

void MainComponent::LayoutPerformanceCanvas() {
  // A call that arrives while canvas_layout_busy_ is set returns at once. The Suppression object
  // below is built over that flag for the sizing block.
  if (canvas_layout_busy_) return;
  const int w = performance_viewport_.getWidth();
  const int h = performance_viewport_.getHeight();
  // Too small a viewport, for example before the window's first resize, leaves the workspace size
  // unchanged.
  if (w <= 12 || h <= 0) return;
  {
    const EditSession::Suppression busy(canvas_layout_busy_);
    // The workspace is as wide as the viewport and as tall as it asks; a taller one scrolls.
    workspace_.SetViewportHeight(h);
    // The preferred height is asked at the full width first. If it exceeds the viewport height, a
    // vertical scrollbar will take room, so the width is reduced by its thickness and the height
    // is asked again at that narrower width. For example, with w 800, h 600 and a preferred height
    // of 900, the width becomes 800 minus the thickness.
    const int tall = workspace_.PreferredHeight(w, h);
    const int width = tall > h ? w - performance_viewport_.getScrollBarThickness() : w;
    workspace_.setSize(width, workspace_.PreferredHeight(width, h));
  }
  // The workspace just placed its elements anew; the saved arrangement goes back on top.
  layout_editor_.Apply();
}

// The geometry comes from visual::LayoutShellToolbar. The bar's height is stored for the sketchpad
// and the shell picture, and is removed from the top of area.
void MainComponent::LayoutTopBar(juce::Rectangle<int>& area) {
  const bool performance = PerformanceMode();
  const ShellToolbarLayout bar = visual::LayoutShellToolbar(getWidth(), performance);
  top_bar_height_ = bar.height;
  TakeTop(area, bar.height);

  brand_icon_.setBounds(bar.logo);
  brand_title_label_.setBounds(bar.brand);
  // A compact bar uses the 15-pt brand font instead of 18 pt.
  brand_title_label_.setFont(typography::Font(bar.compact ? 15.0f : 18.0f, false));
  tools_button_.setVisible(true);
  tools_button_.setBounds(bar.toolsButton);
  performance_button_.setButtonText(kPerformCaption);
  performance_button_.setBounds(bar.perform);
  design_button_.setBounds(bar.design);
  // The mutate button is visible only in a performance view.
  mutate_button_.setVisible(performance);
  mutate_button_.setBounds(bar.mutateButton);
  redo_button_.setBounds(bar.redoButton);
  undo_button_.setBounds(bar.undoButton);
  browse_button_.setBounds(bar.browseButton);
  save_button_.setBounds(bar.saveButton);
  open_button_.setBounds(bar.openButton);
  new_button_.setBounds(bar.newButton);
  preset_box_.setBounds(bar.patchBox);
  // The patch name is shown as the combo box's placeholder when no preset item is selected.
  preset_box_.setTextWhenNothingSelected(patch_name_);

  // The perform toggle is on in any of the three performance views, which is the same test as
  // PerformanceMode.
  performance_button_.setToggleState(performance_shown_ || classic_shown_ ? true : modelling_shown_,
                                     juce::dontSendNotification);
  design_button_.setToggleState(DesignMode(), juce::dontSendNotification);
  browse_button_.setToggleState(browser_shown_, juce::dontSendNotification);
}

void MainComponent::LayoutKeyboard(juce::Rectangle<int> strip) {
  // What the layout tools hid on the last pass comes back first, so the rules below, the
  // arrangement the overlay imposes after the layout (its moves and deletions) and then
  // HideDeckUnderLayoutTools decide each control's visibility afresh.
  for (auto* control : deck_under_layout_tools_) control->setVisible(true);
  deck_under_layout_tools_.clear();

  const bool design = DesignMode();
  const bool chords = patch_.performance.keyboard.enabled;
  // All deck geometry and visibility flags come from LayoutKeyboardDeck, given the strip, the
  // window width, whether the deck is shown, the chord keyboard flag and the mode.
  const KeyboardDeckLayout deck =
      LayoutKeyboardDeck(strip, getWidth(), keyboard_deck_shown_, chords, design);

  keys_button_.setButtonText(keyboard_deck_shown_ ? kKeysShownCaption : kKeysHiddenCaption);
  keys_button_.setBounds(deck.keys);
  chords_button_.setBounds(deck.chords);
  chords_button_.setToggleState(chords, juce::dontSendNotification);
  octave_down_button_.setButtonText(kOctaveDownCaption);
  octave_up_button_.setButtonText(kOctaveUpCaption);
  octave_down_button_.setBounds(deck.octaveDown);
  octave_label_.setBounds(deck.octaveLabel);
  octave_up_button_.setBounds(deck.octaveUp);
  // The octave buttons are disabled while the chord keyboard is enabled.
  octave_down_button_.setEnabled(!chords);
  octave_up_button_.setEnabled(!chords);
  poly_button_.setBounds(deck.poly);
  latch_button_.setBounds(deck.latch);
  for (auto* b : {&arp_button_, &seq_button_, &bars_button_, &details_button_})
    b->setVisible(deck.performanceButtons);
  arp_button_.setBounds(deck.arp);
  seq_button_.setBounds(deck.seq);
  bars_button_.setBounds(deck.bars);
  details_button_.setBounds(deck.details);

  morph_a_button_.setBounds(deck.aButton);
  morph_b_button_.setBounds(deck.bButton);
  more_button_.setBounds(deck.moreButton);
  morph_slider_.setBounds(deck.morphSlider);
  morph_label_.setVisible(false);  // the rail's own text names A and B

  // The chord keyboard and the plain keyboard each take visibility and bounds from the deck
  // layout.
  chord_keyboard_.setVisible(deck.chordKeyboardVisible);
  chord_keyboard_.setBounds(deck.chordKeyboard);
  keyboard_.setVisible(deck.keyboardVisible);
  keyboard_.setBounds(deck.keyboard);
}

void MainComponent::HideDeckUnderLayoutTools() {
  // While the layout is arranged, the overlay's opaque tool panel lies over the bottom of the
  // window, across the deck's rows. A control it covers only in part would show a cut-off sliver
  // above the panel (the top of the morph knob), and one it covers whole would still be picked by
  // a press on the panel: each control the panel reaches is hidden until editing ends, and the
  // morph pill with it (MorphRowUnderLayoutTools). Whether the panel reaches a control is judged
  // where the arrangement has put it, which may be far from the deck's own place for it. The
  // keyboards stay: when shown they rise well above the panel and read as passing under it.
  if (!layout_editing_ && deck_under_layout_tools_.empty()) return;
  // When editing is off the tools rectangle is empty and intersects nothing. Every control this
  // method hid is then shown again and removed from the list. The early return above covers the
  // case where there is nothing to undo.
  const juce::Rectangle<int> tools =
      layout_editing_ ? LayoutElementToolbar(getLocalBounds()).area : juce::Rectangle<int>();
  for (juce::Component* control : std::initializer_list<juce::Component*>{
           &keys_button_, &chords_button_, &octave_down_button_, &octave_label_, &octave_up_button_,
           &poly_button_, &latch_button_, &arp_button_, &seq_button_, &bars_button_,
           &details_button_, &morph_a_button_, &morph_slider_, &morph_b_button_, &more_button_}) {
    // The list records only the controls this method hid. Its membership decides whether a hidden
    // control may be shown again.
    const auto hidden =
        std::find(deck_under_layout_tools_.begin(), deck_under_layout_tools_.end(), control);
    const bool hiddenHere = hidden != deck_under_layout_tools_.end();
    // A control hidden for another reason (a deleted element, a button of another mode) is not
    // the tools' to show again.
    const bool under =
        (hiddenHere || control->isVisible()) && control->getBounds().intersects(tools);
    // The control is changed only when its state differs from its record. A visible control over
    // the tools is hidden and recorded, a recorded control clear of the tools is shown and erased,
    // and a control hidden for another reason is never recorded and is skipped.
    if (under == hiddenHere) continue;
    control->setVisible(!under);
    if (under)
      deck_under_layout_tools_.push_back(control);
    else
      deck_under_layout_tools_.erase(hidden);
  }
}

// The row is the union of the slider, the A button and the more button. The shell picture paints
// the morph pill from this rectangle.
juce::Rectangle<int> MainComponent::MorphRowBounds() const {
  return morph_slider_.getBounds()
      .getUnion(morph_a_button_.getBounds())
      .getUnion(more_button_.getBounds());
}

// The test uses the expanded pill, so a pill that only grazes the tool panel counts.
// CurrentShellPictureKey then drops the morph rectangle, and the pill is not painted under the
// tools.
bool MainComponent::MorphRowUnderLayoutTools() const {
  return layout_editing_ &&
         MorphPill(MorphRowBounds()).intersects(LayoutElementToolbar(getLocalBounds()).area);
}

// Stacks the inspector top to bottom: a 20-px top gap, a tab row of up to 30 px, a gap of up to 5
// px, a header of up to 26 px, optional release, filter, engine and step rows, and the viewport
// last. Each row clamps to what remains, so a short area zeroes the later rows first. m is the
// width inside 12-px margins and d is the height less 16. For A 400 px high: d 384, t 20, ts 30, g
// 5, rest 329.
void MainComponent::LayoutInspector(juce::Rectangle<int> A) {
  inspector_caption_rect_ = A;
  const int m = std::max(A.getWidth() - 24, 0);
  const int d = std::max(A.getHeight() - 16, 0);
  const int t = std::min(d, 20);
  const int ts = std::min(d - t, 30);
  const int g = std::min(d - t - ts, 5);
  const int left = A.getX() + 12;
  const dsp::ControlSurface surface = inspector_surface_;

  // 1. The seven inspector tabs.
  {
    const int y = A.getY() + t + 10;
    const int h = std::max(ts - 4, 0);
    // Each tab gets up to m/7 and the last tab takes the remainder, so the rounding lands in it.
    // With m 705, six tabs get 100 px and the seventh gets 105.
    const int u = m / 7;
    int free = m;
    int x = A.getX() + 14;
    juce::TextButton* tabs[] = {&source_button_, &shape_button_, &mix_button_,   &env_button_,
                                &voice_button_,  &space_button_, &motion_button_};
    for (int k = 0; k < 7; ++k) {
      const int slot = k == 6 ? free : std::min(free, u);
      tabs[k]->setBounds(x, y, std::max(slot - 4, 0), h);
      x += slot;
      free -= slot;
    }
  }

  // 2. Header: title on the left, panel actions on the right.
  int y = A.getY() + t + ts + g + 8;
  int rest = d - t - ts - g;
  {
    const int rh = std::clamp(rest, 0, 26);
    // Panel actions take up to 90 px at the right, and the title fills the rest less an 8-px gap.
    // With m 400 the title gets 302 px.
    const int pa = std::min(m, 90);
    panel_actions_.setBounds(left + m - pa, y, pa, rh);
    inspector_title_label_.setBounds(left, y, std::max(m - pa - std::min(m - pa, 8), 0), rh);
    y += rh;
    rest -= rh;
  }

  // 3. Release stages, on the envelope surface only.
  if (surface == dsp::ControlSurface::Envelope) {
    // The first stage gets m/5 and each middle stage splits what is left evenly among the stages
    // still to place. Stage 4 takes the remainder. With m 500 every slot is 100 px.
    const int r = std::clamp(rest, 0, 30);
    int free = m;
    int x = A.getX() + 14;
    const int first = m / 5;
    for (int k = 0; k < kReleaseStageButtonCount; ++k) {
      int slot = 0;
      if (k == 0)
        slot = std::min(free, first);
      else if (k == 4)
        slot = free;
      else
        slot = free / (5 - k);
      auto& b = release_stage_buttons_[static_cast<std::size_t>(k)];
      b.setVisible(true);
      b.setBounds(x, y + 2, std::max(slot - 4, 0), std::max(r - 4, 0));
      x += slot;
      free -= slot;
    }
    y += r;
    rest -= r;
  }

  // 4. Filter response.
  using S = dsp::ControlSurface;
  // Shared surfaces show the patch's filter bus. An engine surface shows its own engine's filter,
  // read from patch_.mix.engine at index 1 for FM, 2 for Add, 4 for Wavetable and 0 otherwise.
  const bool shared = surface == S::Subtractive || surface == S::Hybrid;
  const bool engineSurface = IsEnginePerformanceSurface(surface);
  if (shared || engineSurface) {
    const int row = std::clamp(rest, 0, 32);
    filter_type_box_.setVisible(true);
    filter_type_box_.setBounds(Clamped(A.getX() + 14, y + 2, A.getWidth() - 28, row - 4));
    filter_type_box_.setTooltip(shared ? kFilterBusTooltip : kEngineFilterTooltip);
    dsp::FilterModel model = patch_.filter.model;
    dsp::FilterMode mode = patch_.filter.mode;
    if (!shared) {
      const std::size_t source = surface == S::PerfFm          ? 1
                                 : surface == S::PerfAdd       ? 2
                                 : surface == S::PerfWavetable ? 4
                                                               : 0;
      model = patch_.mix.engine[source].filter_model;
      mode = patch_.mix.engine[source].filter_mode;
    }
    const int modeIndex = static_cast<int>(mode);
    // Ladder maps to combo entry 4, modes below 4 map to themselves, and any other mode maps to 0.
    // The ID is that entry plus 1, so mode 2 without Ladder selects ID 3 and Ladder selects ID 5.
    const int v = model == dsp::FilterModel::Ladder ? 4 : modeIndex < 4 ? modeIndex : 0;
    filter_type_box_.setSelectedId(v + 1, juce::dontSendNotification);
    y += row;
    rest -= row;
  }

  // 5. Engine performance surfaces: source, send and effect tabs, and the sequence steps.
  int viewportHeight = std::max(rest, 0);
  if (engineSurface) {
    // The engine block is at most 84 px high: source tabs up to 26, send tabs up to 28 and effect
    // tabs up to 28, each clamped to what remains. For rest 60: b 60, r1 26, r2 28, r3 6.
    const int b = std::clamp(rest, 0, 84);
    const int r1 = std::clamp(rest, 0, 26);
    const int r2 = std::clamp(b - r1, 0, 28);
    const int r3 = std::clamp(b - r1 - r2, 0, 28);
    int free = m;
    int x = A.getX() + 14;
    // Source buttons 0, 1, 2 and 4 match the engine indices used for the filter above. Each gets
    // up to m/4. Buttons not listed keep the hidden state set in resized.
    for (std::size_t k : {0u, 1u, 2u, 4u}) {
      const int slot = std::min(free, m / 4);
      auto& tab = source_buttons_[k];
      tab.setVisible(true);
      tab.setBounds(x, y + 2, std::max(slot - 4, 0), std::max(r1 - 4, 0));
      x += slot;
      free -= slot;
    }
    free = m;
    x = A.getX() + 14;
    juce::TextButton* sends[] = {&filter_button_, &delay_send_button_, &reverb_send_button_};
    for (int k = 0; k < 3; ++k) {
      // The first send gets m/3, the second at most m/3 of what is left, and the third takes the
      // remainder.
      const int slot = k == 0 ? m / 3 : k == 1 ? std::min(free, m / 3) : free;
      sends[k]->setVisible(true);
      sends[k]->setBounds(x, y + r1 + 2, std::max(slot - 4, 0), std::max(r2 - 4, 0));
      x += slot;
      free -= slot;
    }
    free = m;
    x = A.getX() + 14;
    for (auto& tab : effect_buttons_) {
      const int slot = std::min(free, m / 5);
      tab.setVisible(true);
      // An effect row under 5 px gets zero height rather than a negative one. Each effect tab gets
      // up to m/5.
      tab.setBounds(x, y + r1 + r2 + 2, std::max(slot - 4, 0), r3 < 5 ? 0 : r3 - 4);
      x += slot;
      free -= slot;
    }
    y += b;
    rest -= b;
    viewportHeight = std::max(rest, 0);
    // When a performance mode is active, a step block of up to 68 px sits at the bottom of the
    // remaining area. It holds page arrows up to 26 px high and 34 px wide, and 16 cells each m/16
    // wide, clipped to the row. The viewport gives up that block plus 4 px. With m 320, each cell
    // is 20 px and its button 18 px.
    if (patch_.performance.mode != dsp::PerformanceMode::Off) {
      const int s = std::clamp(rest, 0, 68);
      const int stepTop = y + rest - s;
      const int arrows = std::min(s, 26);
      const int back = std::min(m, 34);
      const int forward = std::min(m - back, 34);
      page_back_button_.setVisible(true);
      page_forward_button_.setVisible(true);
      page_back_button_.setBounds(left, stepTop, std::max(back - 4, 0), std::max(arrows - 4, 0));
      page_forward_button_.setBounds(left + m - forward, stepTop, std::max(forward - 4, 0),
                                     std::max(arrows - 4, 0));
      const int cell = std::max(m / 16, 1);
      const int cellHeight = s - arrows;
      for (int k = 0; k < 16; ++k) {
        const int cx = left + k * cell;
        const int cw = std::clamp(left + m - cx, 0, cell);
        auto& step = step_buttons_[static_cast<std::size_t>(k)];
        step.setVisible(true);
        step.setBounds(cx + 1, stepTop + arrows + 4, std::max(cw - 2, 0),
                       std::max(cellHeight - 8, 0));
      }
      viewportHeight = std::max(rest - s - 4, 0);
    }
  }

  // 6. The viewport and the content's width basis.
  inspector_viewport_.setBounds(left, y, m, viewportHeight);
  // The content width basis is A's width less 38, or 1 when A is narrower than 40. The reorder
  // area starts at the canvas origin.
  const int basis = A.getWidth() < 40 ? 1 : A.getWidth() - 38;
  inspector_reorder_area_ = {0, 0, basis, viewportHeight};
  inspector_group_count_ = 0;

  // 7. Slots in use, in display order.
  std::array<int, kInspectorSlotCount> used{};
  int usedCount = 0;
  for (int index : slot_order_)
    if (index >= 0 && index < kInspectorSlotCount &&
        control_slots_[static_cast<std::size_t>(index)].shown && usedCount < kInspectorSlotCount)
      used[static_cast<std::size_t>(usedCount++)] = index;

  // The grouped layout runs only when not arranging and with at least one shown slot. Arranging,
  // or an empty inspector, falls through to the plain grid.
  if (!layout_editing_ && usedCount > 0) {
    // 8. Grouped by the catalogue's group names, in order of first appearance.
    const auto controls = dsp::ControlsFor(surface);
    std::array<juce::String, kMaxControlGroups> names;
    std::array<int, kMaxControlGroups> counts{};
    std::array<std::array<int, kMaxGroupCells>, kMaxControlGroups> members{};
    int groups = 0;
    for (int j = 0; j < usedCount; ++j) {
      const ControlSlot& s =
          control_slots_[static_cast<std::size_t>(used[static_cast<std::size_t>(j)])];
      // The group name comes from the catalogue entry whose id matches the slot's control, with
      // CONTROLS when none matches. On engine surfaces, the FILTER AMT, RESONANCE and FILTER
      // controls are moved into FILTER.
      juce::String group = kFallbackGroup;
      for (const auto& d : controls) {
        if (d.id != s.control) continue;
        group = juce::String::fromUTF8(d.group.data(), static_cast<int>(d.group.size()));
        const std::string_view name = d.name;
        if (engineSurface && (name == "FILTER AMT" || name == "RESONANCE" || name == "FILTER"))
          group = kFilterGroup;
        break;
      }
      // Groups are found by linear search and appended in first-seen order. Once kMaxControlGroups
      // groups exist, a control needing a new group is left out of the layout.
      int at = 0;
      while (at < groups && names[static_cast<std::size_t>(at)] != group) ++at;
      if (at == groups) {
        if (groups == kMaxControlGroups) continue;
        names[static_cast<std::size_t>(groups++)] = group;
      }
      auto& count = counts[static_cast<std::size_t>(at)];
      members[static_cast<std::size_t>(at)][static_cast<std::size_t>(count++)] =
          used[static_cast<std::size_t>(j)];
    }
    // For each of the four names in order, a group with that name at position k or later is
    // swapped into position k, carrying its count and members with it. With all four present in
    // any order, they end first in engine order.
    if (engineSurface) {
      for (int k = 0; k < 4; ++k) {
        for (int at = k; at < groups; ++at) {
          if (names[static_cast<std::size_t>(at)] != kEngineGroupOrder[static_cast<std::size_t>(k)])
            continue;
          std::swap(names[static_cast<std::size_t>(k)], names[static_cast<std::size_t>(at)]);
          std::swap(counts[static_cast<std::size_t>(k)], counts[static_cast<std::size_t>(at)]);
          std::swap(members[static_cast<std::size_t>(k)], members[static_cast<std::size_t>(at)]);
          break;
        }
      }
    }
    // LayoutControlGroups packs the groups into the basis width. The canvas is at least the
    // viewport's height, so it always fills the viewport.
    const ControlGroupsLayout packed =
        LayoutControlGroups(basis, counts, groups, inspector_row_height_);
    inspector_canvas_.setSize(basis, std::max(packed.height, viewportHeight));
    inspector_group_count_ = groups;
    for (int gi = 0; gi < groups; ++gi) {
      const auto& group = packed.groups[static_cast<std::size_t>(gi)];
      inspector_group_rects_[static_cast<std::size_t>(gi)] = group.bounds;
      // Captions are upper-cased here and drawn by PaintInspectorGroups from these arrays.
      inspector_group_captions_[static_cast<std::size_t>(gi)] =
          names[static_cast<std::size_t>(gi)].toUpperCase();
      for (int i = 0; i < counts[static_cast<std::size_t>(gi)]; ++i) {
        ControlSlot& s = control_slots_[static_cast<std::size_t>(
            members[static_cast<std::size_t>(gi)][static_cast<std::size_t>(i)])];
        const auto cell = group.cells[static_cast<std::size_t>(i)];
        // Each label takes at most 18 px at the cell's top, and the slider fills the rest inset 2
        // px.
        const int lh = std::min(cell.getHeight(), 18);
        s.slider.setVisible(true);
        s.label.setVisible(true);
        s.label.setBounds(cell.getX(), cell.getY(), cell.getWidth(), lh);
        s.slider.setBounds(Clamped(cell.getX() + 2, cell.getY() + lh + 2, cell.getWidth() - 4,
                                   cell.getHeight() - lh - 4));
      }
    }
    // The canvas is repainted for the new group rectangles. The return skips the plain grid below.
    inspector_canvas_.repaint();
    return;
  }

  // 9. A plain grid while arranging, or when nothing is in use.
  inspector_reorder_area_.setHeight(3 * inspector_row_height_);
  const int columns = layout_editing_ ? 4 : 2;
  const int rows = std::max((usedCount + columns - 1) / columns, 1);
  inspector_canvas_.setSize(basis, std::max(rows * inspector_row_height_, viewportHeight));
  // Slots not shown are hidden. Shown slots are only moved here and keep their current visibility.
  for (auto& s : control_slots_) {
    if (s.shown) continue;
    s.slider.setVisible(false);
    s.label.setVisible(false);
  }
  const int cw = std::max(basis / columns, 1);
  const int lh = std::min(inspector_row_height_, 17);
  for (int j = 0; j < usedCount; ++j) {
    ControlSlot& s = control_slots_[static_cast<std::size_t>(used[static_cast<std::size_t>(j)])];
    // Slots are placed in row-major order: with 4 columns, slot j=5 lands in column 1 of row 1.
    const int cx = (j % columns) * cw;
    const int cy = (j / columns) * inspector_row_height_;
    s.label.setBounds(cx, cy, cw, lh);
    s.slider.setBounds(cx + 1, cy + lh + 1, std::max(cw - 2, 0),
                       std::max(inspector_row_height_ - lh - 2, 0));
  }
}

// ---- painting -------------------------------------------------------------------------------

void MainComponent::PaintInspectorGroups(juce::Graphics& g, SurfaceTheme theme,
                                         std::span<const juce::Rectangle<int>> groups,
                                         std::span<const juce::String> captions) {
  // The caption ink per theme: dark on silver, light on the two dark themes.
  constexpr std::array<juce::uint32, 3> kGroupInk = {0xff14191d, 0xffeef2f4, 0xffecf0f2};
  // The ink index is clamped like ColoursFor, so both stay within their three-row tables.
  const ShellColours& colours = ColoursFor(theme);
  const juce::Colour ink(kGroupInk[std::min<std::size_t>(static_cast<std::size_t>(theme), 2)]);
  g.setFont(typography::Font(11.0f, true));
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const juce::Rectangle<int> r = groups[i];
    // A collapsed group would still draw its divider across nothing.
    if (r.getWidth() <= 0 || r.getHeight() <= 0) continue;
    g.setColour(juce::Colour(colours.pill).withAlpha(0.45f));
    g.fillRoundedRectangle(r.toFloat(), 8.0f);
    g.setColour(juce::Colour(colours.line).withAlpha(0.42f));
    // The divider runs 28 px below the group's top, inset 11 px from each side.
    g.drawHorizontalLine(r.getY() + 28, static_cast<float>(r.getX() + 11),
                         static_cast<float>(r.getRight() - 11));
    // A group without a matching caption still gets its fill and divider.
    if (i >= captions.size()) continue;
    g.setColour(ink);
    // The caption box is inset 11 px at the sides and 6 px from the top, and is at most 17 px
    // high.
    g.drawText(captions[i],
               juce::Rectangle<int>(r.getX() + 11, r.getY() + 6, std::max(r.getWidth() - 22, 0),
                                    std::min(std::max(r.getHeight() - 12, 0), 17)),
               juce::Justification::centredLeft, true);
  }
}

void MainComponent::paint(juce::Graphics& g) {
  // The background changes only with its key; it is painted once into an opaque picture and
  // copied on every frame after, which costs a fraction of its gradients and panel.
  // It is kept at the display's pixel density, so the metal's fine lines and the caption's text
  // stay as sharp as when painted directly on a high-density display.
  ShellPictureKey key = CurrentShellPictureKey();
  // The density is part of the key, so moving the window to a display of a different density
  // rebuilds the picture.
  key.scale = DisplayDensity(g);
  // The picture is rebuilt only when it is missing or the key differs. Anything PaintShell draws
  // must come from the key, or a change to it would leave a stale picture on screen.
  if (!shell_picture_.isValid() || !(key == shell_picture_key_)) {
    shell_picture_key_ = key;
    shell_picture_ = PaintAtDensity(juce::Image::RGB, key.width, key.height, key.scale,
                                    [&](juce::Graphics& picture) { PaintShell(picture, key); });
  }
  DrawAtDensity(g, shell_picture_, key.scale);
}

// The key gathers every input PaintShell reads: the size, theme, top bar height, deck height, the
// mode buttons' union, the morph row (empty while under the tools), the caption rectangle and the
// arranging flag.
MainComponent::ShellPictureKey MainComponent::CurrentShellPictureKey() const {
  return {getWidth(),
          getHeight(),
          visual_v2::ThemeStorage(),
          top_bar_height_,
          KeyboardDeckHeight(),
          design_button_.getBounds().getUnion(performance_button_.getBounds()),
          MorphRowUnderLayoutTools() ? juce::Rectangle<int>() : MorphRowBounds(),
          inspector_caption_rect_,
          layout_editing_};
}

// Paints back to front: the metal outside the two bands, then the top band, the mode pill, the top
// divider, the deck band and its divider, the morph pill and the caption.
void MainComponent::PaintShell(juce::Graphics& g, const ShellPictureKey& key) const {
  const ShellColours& colours = ColoursFor(key.theme);
  const int W = key.width;
  const int H = key.height;

  {
    // The same brushed metal as every other surface. The top bar and the keyboard deck are
    // painted opaque over it: the metal only where it shows.
    const juce::Graphics::ScopedSaveState unbanded(g);
    // The top bar and deck areas are excluded from the clip, so the metal fills only what shows.
    // The saved state restores the clip before the bands are painted.
    g.excludeClipRegion({0, 0, W, std::max(key.top_bar_height, 0)});
    g.excludeClipRegion({0, H - key.deck_height, W, std::max(key.deck_height, 0)});
    visual::FillMetallicShell(g, juce::Rectangle<int>(W, H).toFloat());
  }

  g.setColour(juce::Colour(colours.band));
  g.fillRect(0, 0, W, std::max(key.top_bar_height, 0));

  // The mode pill reaches 4 px beyond the buttons at the sides and 3 px at the top and bottom,
  // with an 8-px corner radius.
  const juce::Rectangle<int> modes = key.modes;
  if (!modes.isEmpty()) {
    g.setColour(juce::Colour(colours.pill));
    g.fillRoundedRectangle(
        juce::Rectangle<int>(modes.getX() - 4, modes.getY() - 3, std::max(modes.getWidth() + 8, 0),
                             std::max(modes.getHeight() + 6, 0))
            .toFloat(),
        8.0f);
  }

  g.setColour(juce::Colour(colours.line).withAlpha(0.48f));
  // The divider sits on the top bar's last pixel row.
  g.drawHorizontalLine(key.top_bar_height - 1, 0.0f, static_cast<float>(W));

  // The deck band runs from the deck's top edge to the bottom of the window. Its divider is inset
  // 12 px at each end.
  const int y0 = H - key.deck_height;
  g.setColour(juce::Colour(colours.band));
  g.fillRect(0, y0, W, std::max(H - y0, 0));
  g.setColour(juce::Colour(colours.line).withAlpha(0.52f));
  g.drawHorizontalLine(y0, 12.0f, static_cast<float>(W - 12));

  const juce::Rectangle<int> morph = key.morph;
  if (!morph.isEmpty()) {
    // The fill is a diagonal gradient from pill to pillEnd at 55% alpha. The outline is inset half
    // a pixel so its 1-px stroke lands on whole pixels.
    const juce::Rectangle<float> pill = MorphPill(morph).toFloat();
    g.setGradientFill(juce::ColourGradient(juce::Colour(colours.pill), pill.getTopLeft(),
                                           juce::Colour(colours.pillEnd).withAlpha(0.55f),
                                           pill.getBottomRight(), false));
    g.fillRoundedRectangle(pill, 14.0f);
    g.setColour(juce::Colour(colours.line).withAlpha(0.32f));
    g.drawRoundedRectangle(pill.getX() + 0.5f, pill.getY() + 0.5f,
                           std::max(pill.getWidth() - 1.0f, 0.0f), pill.getHeight() - 1.0f, 14.0f,
                           1.0f);
  }

  // The caption reads ARRANGE CONTROLS while arranging and SOUND DESIGN otherwise.
  PaintCaption(g, key.caption, key.layout_editing ? kArrangeControlsCaption : kSoundDesignCaption);
}

void MainComponent::PaintCaption(juce::Graphics& g, juce::Rectangle<int> c,
                                 const juce::String& text) const {
  // An empty caption rectangle, as when no inspector was laid out, draws nothing.
  if (c.getWidth() <= 0 || c.getHeight() <= 0) return;
  // The themed panel every other view sits on, so the caption reads as part of the inspector.
  visual::Panel(g,
                Clamped(c.getX() + 1, c.getY() + 1, c.getWidth() - 2, c.getHeight() - 2).toFloat(),
                juce::Colour(kCaptionTint));
  // The text colour is read from the current theme storage, not from a key, and uses that theme's
  // caption colour.
  g.setColour(juce::Colour(ColoursFor(visual_v2::ThemeStorage()).caption));
  g.setFont(typography::Font(11.0f, true));
  // The text is inset 14 px at the sides and 8 px from the top, and is at most 18 px high.
  g.drawText(text,
             Clamped(c.getX() + 14, c.getY() + 8, c.getWidth() - 28,
                     std::min(std::max(c.getHeight() - 16, 0), 18)),
             juce::Justification::centredLeft, true);
}

}  // namespace vantorel::desktop
