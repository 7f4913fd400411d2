/*
 * Lays out, paints and drag-arranges the performance board. Arrangement feeds one spec per section
 * and per source rack to ArrangeRack, and FitCompactFm then regrows the FM band when the compact
 * FM rack replaces the FM modules. resized consumes that result in SectionNames order: it fills
 * placedSections and rackHeaderBounds, places captions, dials and graph views into lazily created
 * ModulePanels or box-mode cells, and then calls LayoutHeaders, which needs both lists filled
 * first. PaintHousing caches the bands and panel frames in an image keyed by their geometry,
 * DrawCanvas draws over it, and the three mouse handlers resize and reorder sections and controls
 * in box mode while arranging.
 */
#include <algorithm>
#include <cmath>

#include "desktop/board/board_files.h"
#include "desktop/board/board_groups.h"
#include "desktop/board/performance_board.h"
#include "desktop/foundation/graph_control.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/housing_pieces.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/panels/fm_compact_rack.h"
#include "dsp/control_access.h"
#include "dsp/relative_macros.h"

namespace vantorel::desktop {
namespace {

namespace prop = layout_property;

// Set on each new panel to whether this board shows one source rack (sourceIndex >= 0).
constexpr const char* kPerformanceBoardLayoutSilverGutters = "sourceEditorSilverGutters";
// The id prefixes below are joined with a rack or section name by HeaderId to give each panel,
// header and button its component ID.
constexpr const char* kPanelIdPrefix = "rack-component-";
constexpr const char* kFmRack = "FM";
// The main board's FM band: its header and the margin above the compact rack.
constexpr int kCompactFmLead = 56;
constexpr const char* kRackIdPrefix = "rack-source-";
constexpr const char* kReflowIdPrefix = "rack-reflow-";
constexpr const char* kModuleIdPrefix = "rack-module-";
constexpr const char* kDiceIdPrefix = "rack-dice-";
constexpr const char* kLockIdPrefix = "rack-lock-";
constexpr const char* kIconProperty = "icon";
constexpr const char* kLockIcon = "component-lock";
// Height of a rack's header strip; on the main board a panel's source origin sits this far below
// the band's top.
constexpr int kRackHeaderHeight = 40;
// Spacing handed to ArrangeRack between placed pieces.
constexpr int kGap = 12;

juce::Rectangle<int> ToJuce(const LayoutRect& r) {
  return {r.x, r.y, r.width, r.height};
}

// std::lround rounds halves away from zero, e.g. 2.5 gives 3 and -2.5 gives -3.
int RoundHalfAway(double value) {
  return static_cast<int>(std::lround(value));
}

}  // namespace

// Marks the component and, recursively, every descendant as having managed geometry.
void OwnRackGeometry(juce::Component& component) {
  component.getProperties().set(prop::kManagedGeometry, true);
  for (auto* child : component.getChildren()) OwnRackGeometry(*child);
}

// ---- module panels ---------------------------------------------------------------------------

PerformanceBoard::ModulePanel::ModulePanel() {
  getProperties().set(prop::kControlContainer, true);
  getProperties().set(prop::kComponent, true);
  getProperties().set(prop::kMinWidth, 138);
  getProperties().set(prop::kMinHeight, 124);
  // The panel itself takes no clicks, but its children still do.
  setInterceptsMouseClicks(false, true);
}

PerformanceBoard::ModulePanel::~ModulePanel() = default;

void PerformanceBoard::ModulePanel::BeginLayout(juce::Rectangle<int> bounds, juce::Colour colour,
                                                bool isArranging, int compact) {
  // Starts a layout pass: children placed earlier are forgotten, so Place calls must follow this
  // one.
  children.clear();
  compactCount = compact;
  // Compact panels allow 112 px wide; minimum height is 100 with one control, 116 with two and 124
  // otherwise.
  getProperties().set(prop::kMinWidth, compact != 0 ? 112 : 138);
  getProperties().set(prop::kMinHeight, compact == 1 ? 100 : compact == 2 ? 116 : 124);
  // The design size is the reference that resized scales the placed children from.
  designWidth = bounds.getWidth();
  designHeight = bounds.getHeight();
  panelColour = colour;
  arranging = isArranging;
  setBounds(bounds);
  repaint();
}

// Children are tagged as legacy siblings before being added to the panel.
void PerformanceBoard::ModulePanel::Place(juce::Component& component, juce::Rectangle<int> r) {
  component.getProperties().set(prop::kLegacySibling, true);
  addAndMakeVisible(component);
  // A header's height is remembered, so resized can keep the header at that height and scale only
  // the body.
  if (dynamic_cast<RackHeader*>(&component) != nullptr) headerHeight = r.getHeight();
  // Place takes board coordinates; subtracting the panel's position stores the rectangle in panel
  // coordinates.
  const juce::Rectangle<int> design = r - getPosition();
  children.push_back({&component, design});
  component.setBounds(design);
}

void PerformanceBoard::ModulePanel::moved() {
  // The frame is painted by the board's housing, so the board must repaint when a panel moves or
  // resizes.
  if (auto* parent = getParentComponent()) parent->repaint();
}

void PerformanceBoard::ModulePanel::resized() {
  if (auto* parent = getParentComponent()) parent->repaint();
  // Before the first BeginLayout the design size is zero and nothing is scaled.
  if (designWidth < 1 || designHeight < 1) return;
  const int W = getWidth(), H = getHeight(), h = headerHeight;
  // sx scales over the full width, sy only over the body below the header. E.g. design 200x200
  // with a 32 px header resized to 300x300 gives sx = 1.5 and sy = 268 / 168 ≈ 1.6.
  const double sx = static_cast<double>(W) / designWidth;
  const double sy = static_cast<double>(std::max(H - h, 1)) / std::max(designHeight - h, 1);
  // Compact cells sit in an area inset 8 px on each side and 5 px above and below the body.
  const int left = 8, top = h + 5;
  const int areaWidth = std::max(W - 16, 0), areaHeight = std::max(H - h - 10, 0);
  // Compact pairs go side by side for a single pair, for a panel at least 192 wide and not taller
  // than wide, or for one under 168 tall; otherwise they stack.
  const bool row = compactCount == 1 || (W >= 192 && W >= H) || H < 168;
  // Children come in caption-then-dial pairs (Place order in resized), so k / 2 is the pair index
  // and k % 2 picks caption or dial.
  int k = 0;
  for (const Child& child : children) {
    juce::Component* component = child.component.getComponent();
    if (component == nullptr) continue;
    if (dynamic_cast<RackHeader*>(component) != nullptr) {
      component->setBounds(0, 0, W, h);
      continue;
    }
    auto* slider = dynamic_cast<juce::Slider*>(component);
    // Non-compact panels scale every child proportionally from its design rectangle.
    if (compactCount == 0) {
      if (slider != nullptr && slider->getTextBoxPosition() != juce::Slider::TextBoxBelow)
        slider->setTextBoxStyle(juce::Slider::TextBoxBelow, false, 88, 20);
      const juce::Rectangle<int>& d = child.design;
      // Vertical positions are scaled from the header's bottom edge, so the header band keeps its
      // height.
      component->setBounds(RoundHalfAway(sx * d.getX()), RoundHalfAway(h + sy * (d.getY() - h)),
                           RoundHalfAway(sx * d.getWidth()), RoundHalfAway(sy * d.getHeight()));
    } else {
      const int n = compactCount;
      const int v = k / 2;
      juce::Rectangle<int> cell;
      // Cell edges are computed as v * area / n, so the widths add up exactly: 100 px over 3 cells
      // gives edges 0, 33, 66, 100 and widths 33, 33, 34.
      if (row)
        cell = {left + v * areaWidth / n, top, (v + 1) * areaWidth / n - v * areaWidth / n,
                areaHeight};
      else
        cell = {left, top + v * areaHeight / n, areaWidth,
                (v + 1) * areaHeight / n - v * areaHeight / n};
      // Content is capped at 180 px wide and centred in its cell.
      const int cw = std::min(cell.getWidth(), 180);
      const int cx = cell.getX() + (cell.getWidth() - cw) / 2;
      // A single pair in a panel under 124 px tall puts the value box beside the dial instead of
      // below it.
      const bool narrow = n == 1 && H < 124;
      // The side value box is half the content width, at most 88 px.
      const int tb = std::min(cw / 2, 88);
      if (slider != nullptr) {
        const auto position = narrow ? juce::Slider::TextBoxRight : juce::Slider::TextBoxBelow;
        const int width = narrow ? tb : 88;
        // The style is set only when the position or width differs from the wanted one.
        if (slider->getTextBoxPosition() != position || slider->getTextBoxWidth() != width)
          slider->setTextBoxStyle(position, false, width, 20);
      }
      const int capH = std::min(cell.getHeight(), 14);
      // Even entries are captions: a 14 px strip on top, or a box at the top right when narrow.
      // Odd entries are dials, filling the cell when narrow and otherwise the space under the
      // caption, inset 2 px.
      if (k % 2 == 0)
        component->setBounds(narrow ? juce::Rectangle<int>(cx + cw - tb, cell.getY() + 1, tb, 14)
                                    : juce::Rectangle<int>(cx, cell.getY(), cw, capH));
      else
        component->setBounds(narrow ? juce::Rectangle<int>(cx, cell.getY(), cw, cell.getHeight())
                                    : juce::Rectangle<int>(cx + 2, cell.getY() + capH,
                                                           std::max(cw - 4, 0),
                                                           std::max(cell.getHeight() - capH, 0)));
    }
    // Only laid-out controls advance k, so headers and vanished components do not break the
    // pairing.
    ++k;
  }
}

// The frame of a module panel: a card on its rack band with a rule under the header. The board
// paints it into its cached housing, so a frame of the board does not fill every card again.
void PaintModuleFrame(juce::Graphics& g, juce::Rectangle<int> bounds, int headerHeight,
                      bool opaque) {
  // Inset by one pixel so the 1 px outline stays inside the panel's bounds.
  const juce::Rectangle<float> r(static_cast<float>(bounds.getX()) + 1.0f,
                                 static_cast<float>(bounds.getY()) + 1.0f,
                                 static_cast<float>(std::max(bounds.getWidth() - 2, 0)),
                                 static_cast<float>(std::max(bounds.getHeight() - 2, 0)));
  // Source racks fill the card at 60% so the workbench behind shows through; the main board fills
  // it solid.
  g.setColour(PaletteColour(PaletteRole::Surface).withAlpha(opaque ? 1.0f : 0.6f));
  g.fillRoundedRectangle(r, 8.0f);
  const juce::Colour line = PaletteColour(PaletteRole::Line);
  g.setColour(line.withAlpha(0.72f));
  g.drawRoundedRectangle(r, 8.0f, 1.0f);
  g.setColour(line.withAlpha(0.45f));
  // The header rule runs one pixel above the header's bottom, 10 px in from either side.
  g.drawHorizontalLine(bounds.getY() + headerHeight - 1, r.getX() + 10.0f, r.getRight() - 10.0f);
}

void PerformanceBoard::ModulePanel::paint(juce::Graphics&) {
  // Drawn by the board's housing behind the panel (PaintModuleFrame).
}

// ---- arrangement -----------------------------------------------------------------------------

PerformanceBoard::BoardArrangement PerformanceBoard::Arrangement(
    int width, bool unused, std::vector<Section>* headers) const {
  // The flag has no effect on the arrangement.
  juce::ignoreUnused(unused);
  RackArrangementInput input;
  // Module specs follow SectionNames order; FitCompactFm and resized index result.modules by that
  // same order.
  for (const juce::String& group : SectionNames())
    input.modules.push_back(GetRackModuleSpec(group));
  for (const juce::String& rack : SourceNames()) {
    RackSourceSpec source;
    source.name = rack.toStdString();
    source.expanded = SourceExpanded(rack);
    // A source's bottom is the largest kSourceBottom stored on its panels, rounded up (210.2 and
    // 198 give 211); it stays unset when no panel carries one.
    for (const auto& [key, panel] : modulePanels) {
      if (RackOf(key) != rack || !panel->getProperties().contains(prop::kSourceBottom)) continue;
      const int bottom = static_cast<int>(
          std::ceil(static_cast<double>(panel->getProperties()[prop::kSourceBottom])));
      source.bottom = source.bottom ? std::max(*source.bottom, bottom) : bottom;
    }
    input.sources.push_back(std::move(source));
  }
  input.boxMode = boxMode;
  input.layoutEditing = layoutEditing;
  // Tells the arranger whether the board shows a single source rack.
  input.sourceRack = sourceIndex >= 0;
  input.gap = kGap;
  RackArrangementResult result = ArrangeRack(input, width);
  // Runs after arranging, so it can resize the FM band and shift everything below it.
  if (CompactFm()) FitCompactFm(result, width);
  // Rack band rectangles are reported only when the caller asks for them.
  if (headers != nullptr)
    for (const RackBounds& rack : result.racks)
      headers->push_back({juce::String::fromUTF8(rack.name.c_str()), ToJuce(rack.bounds)});
  return {result.modules, result.height};
}

void PerformanceBoard::FitCompactFm(RackArrangementResult& result, int width) const {
  const auto fm = std::find_if(result.racks.begin(), result.racks.end(),
                               [](const RackBounds& rack) { return rack.name == kFmRack; });
  // Only an FM band that is present and either expanded or shown while arranging is refitted.
  if (fm == result.racks.end() || !(layoutEditing || SourceExpanded(kFmRack))) return;
  const int oldHeight = fm->bounds.height;
  const int oldBottom = fm->bounds.Bottom();
  // The main board's band keeps its header and margins above and beside the rack.
  const int lead = sourceIndex < 0 ? kCompactFmLead : 0;
  // The 28 px taken off matches the 14 px side margins that resized uses when building the compact
  // rack.
  int newHeight = lead + compactFm->PreferredHeight(sourceIndex < 0 ? width - 28 : width);
  // Stored card bottoms can only grow the band; non-finite values are skipped and the rest are
  // clamped to 0..1e6 and rounded up.
  for (const juce::Component* card : compactFm->Cards())
    if (const juce::var* bottom = card->getProperties().getVarPointer(prop::kSourceBottom))
      if (std::isfinite(static_cast<double>(*bottom)))
        newHeight = std::max(newHeight, lead + static_cast<int>(std::ceil(std::clamp(
                                                   static_cast<double>(*bottom), 0.0, 1.0e6))));
  // Racks starting at or below the old FM bottom move by the change: a band growing from 300 to
  // 420 pushes them down by 120, and a shrinking one pulls them up.
  const int delta = newHeight - oldHeight;
  fm->bounds.height = newHeight;
  for (RackBounds& rack : result.racks)
    if (&rack != &*fm && rack.bounds.y >= oldBottom) rack.bounds.y += delta;
  const std::vector<juce::String> names = SectionNames();
  // The loop stops at the shorter of the name list and the module list.
  for (std::size_t i = 0; i < names.size() && i < result.modules.size(); ++i) {
    PerformanceSectionLayout& m = result.modules[i];
    if (RackOf(names[i]) == kFmRack) {
      // The compact rack shows every FM control in place of the FM modules.
      m.bounds = {};
      m.items.clear();
    } else if (m.bounds.y >= oldBottom) {
      m.bounds.y += delta;
      for (LayoutRect& cell : m.items) cell.y += delta;
    }
  }
  // The board's total height follows the band's change.
  result.height += delta;
}

int PerformanceBoard::PreferredHeight(int width, bool noMinimum) const {
  // Widths up to 134 are arranged at 120, wider ones at width minus 14; resized maps its own width
  // the same way. The result is at least 58 unless noMinimum.
  const int a = Arrangement(width <= 134 ? 120 : width - 14, false, nullptr).totalHeight;
  return noMinimum ? std::max(a, 0) : std::max(a, 58);
}

void PerformanceBoard::resized() {
  // No layout happens while the board is loading.
  if (loading) return;
  viewport.setBounds(getLocalBounds());
  // The viewport follows the board first, even when the board is empty.
  if (getWidth() < 1 || getHeight() < 1) return;
  SyncVisualModules();
  const std::vector<juce::String> names = SectionNames();
  // Panels of removed sections, and FM panels once the compact rack stands in for them, are
  // destroyed; the rest are hidden until they are placed again below.
  for (auto it = modulePanels.begin(); it != modulePanels.end();) {
    if (std::find(names.begin(), names.end(), it->first) == names.end() ||
        (CompactFm() && RackOf(it->first) == "FM")) {
      it = modulePanels.erase(it);
    } else {
      it->second->setVisible(false);
      ++it;
    }
  }
  rackHeaderBounds.clear();
  // Same width mapping as PreferredHeight, so both agree on the total height.
  const int W = getWidth() < 135 ? 120 : getWidth() - 14;
  const BoardArrangement arrangement = Arrangement(W, false, &rackHeaderBounds);
  placedSections.clear();
  // Every control starts hidden with empty bounds; only those placed below are shown.
  for (auto& c : controls) {
    c->tile.setVisible(false);
    c->dial.setVisible(false);
    c->caption.setVisible(false);
    c->bounds = {};
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    const juce::String& name = names[i];
    // placed holds one layout per section in SectionNames order.
    const PerformanceSectionLayout& m = arrangement.placed[i];
    placedSections.push_back({name, ToJuce(m.bounds)});
    // A section with no cells keeps its bounds in placedSections but shows nothing, as with FM
    // sections cleared by FitCompactFm.
    if (m.items.empty()) continue;
    if (boxMode) {
      // In box mode a section's controls fill its cells in the order of the controls vector, and
      // surplus controls stay hidden; reordering that vector moves tiles.
      std::size_t cell = 0;
      for (auto& c : controls) {
        if (GroupFor(c->tile.id) != name || cell >= m.items.size()) continue;
        c->bounds = ToJuce(m.items[cell++]);
        c->tile.setVisible(true);
        c->dial.setVisible(true);
        c->caption.setVisible(true);
        c->tile.setBounds(c->bounds);
      }
      continue;
    }
    // Panels are created on first use, keyed by section name, and added hidden.
    auto& panelSlot = modulePanels[name];
    if (panelSlot == nullptr) {
      panelSlot = std::make_unique<ModulePanel>();
      panelSlot->setComponentID(HeaderId(kPanelIdPrefix, name));
      panelSlot->setName(SourceCaption(RackOf(name)) + kGroupSeparator + ModuleOf(name));
      panelSlot->getProperties().set(kPerformanceBoardLayoutSilverGutters, sourceIndex >= 0);
      canvas.addChildComponent(*panelSlot);
    }
    ModulePanel& panel = *panelSlot;
    const std::vector<RackItem> items = ModuleItems(name, m.bounds.width);
    // Compact cell layout applies to three or fewer items with no header and no macro, and the
    // panel then gets one cell per item.
    bool cellMode = items.size() <= 3;
    for (const RackItem& item : items)
      if (item.header || dsp::IsMacroControl(item.control)) cellMode = false;
    const int compactCount = cellMode ? static_cast<int>(items.size()) : 0;
    const juce::String rack = RackOf(name);
    // The panel's source origin is its rack band's top, plus the rack header on the main board.
    for (const Section& band : rackHeaderBounds)
      if (band.name == rack)
        panel.getProperties().set(prop::kSourceOriginY,
                                  band.bounds.getY() + (sourceIndex < 0 ? kRackHeaderHeight : 0));
    // BeginLayout must run before the Place calls below, since it clears the children list.
    panel.BeginLayout(ToJuce(m.bounds), RackColour(rack), layoutEditing, compactCount);
    panel.setVisible(true);
    const RackVisualSpec visual = VisualSpecFor(name);
    // Items pair with arranged cells by index, up to the shorter of the two lists.
    for (std::size_t j = 0; j < items.size() && j < m.items.size(); ++j) {
      const juce::Rectangle<int> c = ToJuce(m.items[j]);
      const RackItem& item = items[j];
      // A header item hosts the section's graph view; it is skipped when the section has no visual
      // module.
      if (item.header) {
        const auto module = visualModules.find(name);
        if (module == visualModules.end()) continue;
        musical::GraphControl& view = *module->second->View();
        panel.Place(view, c);
        view.setInterceptsMouseClicks(!layoutEditing, !layoutEditing);
        OwnRackGeometry(view);
        // Controls shown by that view take the view's rectangle as their bounds.
        for (auto& control : controls)
          if (visual.Contains(control->tile.id)) control->bounds = c;
        continue;
      }
      Control* control = FindMutable(item.control);
      if (control == nullptr) continue;
      control->bounds = c;
      const bool macro = dsp::IsMacroControl(item.control);
      // Macro captions are 30 px tall and others 16, never taller than the cell.
      const int capH = std::min(c.getHeight(), macro ? 30 : 16);
      panel.Place(control->caption, {c.getX(), c.getY(), c.getWidth(), capH});
      control->caption.setFont(BoardFont(macro ? 12.0f : 11.0f, true));
      control->caption.getProperties().set(prop::kCaptionBaseHeight, macro ? 30 : 16);
      control->caption.getProperties().set(prop::kCaptionFontHeight, macro ? 12.0 : 11.0);
      // The dial fills the cell under its caption, inset 2 px on each side.
      panel.Place(control->dial, {c.getX() + 2, c.getY() + capH, std::max(c.getWidth() - 4, 0),
                                  std::max(c.getHeight() - capH, 0)});
      OwnRackGeometry(control->caption);
      OwnRackGeometry(control->dial);
    }
  }
  // Needs placedSections and rackHeaderBounds, which are filled above.
  LayoutHeaders();
  if (compactFm) {
    // The compact rack is hidden first and shown only inside an FM band that is expanded or being
    // arranged.
    compactFm->SetVisible(false);
    if (CompactFm() && (layoutEditing || SourceExpanded(kFmRack)))
      for (const Section& band : rackHeaderBounds) {
        if (band.name != kFmRack) continue;
        const juce::Rectangle<int> b = band.bounds;
        compactFm->SetVisible(true);
        compactFm->BuildLayout(
            sourceIndex < 0
                ? juce::Rectangle<int>(b.getX() + 14, b.getY() + 44, std::max(b.getWidth() - 28, 0),
                                       std::max(b.getHeight(), 44) - 44)
                : b,
            layoutEditing);
      }
  }
  // The canvas is at least as tall as the board, so a short arrangement still fills the viewport.
  canvas.setSize(W, std::max(getHeight(), arrangement.totalHeight));
  canvas.repaint();
}

void PerformanceBoard::ResetLayout() {
  // Drops stored section sizes and all rack and module expansion, and resets every control to
  // 128x148 before relaying and saving.
  sectionSizes.clear();
  rackExpanded.clear();
  moduleExpanded.clear();
  for (auto& c : controls) {
    c->width = 128;
    c->height = 148;
  }
  resized();
  Save();
}

// ---- arrange mode ----------------------------------------------------------------------------

void PerformanceBoard::SetLayoutEditing(bool editing) {
  const bool old = layoutEditing;
  layoutEditing = editing;
  // While arranging, dials and graph views take no clicks, so presses reach the arranging
  // handlers.
  for (auto& c : controls) c->dial.setInterceptsMouseClicks(!editing, !editing);
  for (auto& [name, module] : visualModules)
    if (auto* view = module->View()) view->setInterceptsMouseClicks(!editing, !editing);
  canvas.setMouseCursor(editing ? juce::MouseCursor::DraggingHandCursor
                                : juce::MouseCursor::NormalCursor);
  // The overlay that arranges the window's elements lies over a box board while editing, and
  // its dials take no clicks then: the overlay hands presses on the canvas to its handlers below.
  canvas.getProperties().set(prop::kArrangesOwnContent, boxMode && editing);
  // Relayout and the change notice happen only when the mode actually changes; leaving edit mode
  // always saves.
  if (old != editing) {
    resized();
    RaiseControlsChanged();
  }
  if (!editing) Save();
  canvas.repaint();
}

// ---- headers ---------------------------------------------------------------------------------

PerformanceBoard::RackHeader::RackHeader() : juce::Button({}) {
  // The three buttons start hidden; LayoutHeaders and RefreshHeaderActions decide which show.
  for (juce::TextButton* b : {&dice, &lock, &reflow}) {
    addChildComponent(*b);
    b->getProperties().set(prop::kNavigation, true);
    b->getProperties().set(prop::kManagedGeometry, true);
  }
  dice.getProperties().set(prop::kDice, true);
  setWantsKeyboardFocus(true);
  // The header can take keyboard focus, but a mouse click does not give it focus.
  setMouseClickGrabsKeyboardFocus(false);
}

PerformanceBoard::RackHeader::~RackHeader() = default;

juce::Font PerformanceBoard::RackHeader::TitleFont() const {
  // Rack titles use 15 pt; module titles use 12 pt below 170 px wide and 13.5 pt otherwise.
  if (isRack) return BoardFont(15.0f, true);
  return BoardFont(getWidth() < 170 ? 12.0f : 13.5f, true);
}

void PerformanceBoard::RackHeader::resized() {
  const int tw = static_cast<int>(std::ceil(TitleFont().getStringWidthFloat(title)));
  const int width = getWidth();
  // The dice shows only with room for the title plus 116 px, e.g. 176 px for a 60 px title.
  if (!isRack) dice.setVisible(showDice && width >= tw + 116);
  // Below title width plus 80 px the lock shrinks to a 24 px icon-only button.
  const bool narrow = !isRack && width < tw + 80;
  lock.getProperties().set(kIconProperty, narrow ? kLockIcon : "");
  const int avail = std::max(width - 16, 0);
  // Buttons are packed from the right edge inward: reflow, then lock, then dice after a 4 px
  // space.
  int right = 8 + avail;
  const int top = 4, height = std::max(getHeight() - 8, 0);
  if (reflow.isVisible()) {
    const int w = std::min(avail, 76);
    right -= w;
    reflow.setBounds(right, top, w, height);
  }
  if (lock.isVisible()) {
    const int w = std::min(avail, narrow ? 24 : 54);
    right -= w;
    lock.setBounds(right, top, w, height);
  }
  if (dice.isVisible()) {
    right -= std::min(avail, 4);
    const int w = std::min(avail, 28);
    right -= w;
    dice.setBounds(right, top, w, height);
  }
  // The lock may have changed its icon property above, so it is redrawn.
  lock.repaint();
}

void PerformanceBoard::RackHeader::paintButton(juce::Graphics& g, bool highlighted, bool down) {
  const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
  if (isRack) {
    if (highlighted || down) {
      // Rack headers tint on hover and more strongly while pressed.
      g.setColour(headerColour.withAlpha(down ? 0.13f : 0.07f));
      g.fillRoundedRectangle(1.0f, 1.0f, std::max(w - 2.0f, 0.0f), std::max(h - 2.0f, 0.0f), 7.0f);
    }
    juce::Path chevron;
    // A toggled (expanded) rack shows a downward chevron, a closed one a rightward chevron.
    if (getToggleState()) {
      chevron.startNewSubPath(16.0f, h / 2 - 2);
      chevron.lineTo(20.0f, h / 2 + 2);
      chevron.lineTo(24.0f, h / 2 - 2);
    } else {
      chevron.startNewSubPath(18.0f, h / 2 - 4);
      chevron.lineTo(22.0f, h / 2);
      chevron.lineTo(18.0f, h / 2 + 4);
    }
    g.setColour(headerColour);
    g.strokePath(chevron, juce::PathStrokeType(1.8f));
  }
  const int left = isRack ? 38 : 12;
  int right = 0;
  // The title ends 6 px before the leftmost visible button, or 10 px before the edge when no
  // button shows.
  if (dice.isVisible())
    right = dice.getX() - 6;
  else if (lock.isVisible())
    right = lock.getX() - 6;
  else
    right = (reflow.isVisible() ? reflow.getX() : getWidth()) - 10;
  right = std::max(right, left);
  const int textWidth = right - left;
  const int ty = (getHeight() - 20) / 2;
  g.setColour(PaletteColour(PaletteRole::Ink));
  g.setFont(TitleFont());
  // A module title too long for one line may wrap onto two lines over the full header height.
  if (!isRack && TitleFont().getStringWidthFloat(title) > static_cast<float>(textWidth))
    g.drawFittedText(title, {left, 2, std::max(textWidth, 0), std::max(getHeight() - 4, 0)},
                     juce::Justification::centredLeft, 2, 0.95f);
  else
    g.drawFittedText(title, {left, ty, textWidth, 20}, juce::Justification::centredLeft, 1, 0.95f);
  if (detail.isNotEmpty()) {
    g.setColour(PaletteColour(PaletteRole::MutedInk));
    g.setFont(BoardFont(11.0f, false));
    // The detail text is right-aligned in the part of the title area starting at most 160 px, or
    // half the width, from its left.
    const int dx = std::min(textWidth / 2, 160);
    g.drawText(detail, juce::Rectangle<int>(left + dx, ty + 2, std::max(textWidth - dx, 0), 16),
               juce::Justification::centredRight, true);
  }
  // Only rack headers draw a focus ring.
  if (isRack && (hasKeyboardFocus(true))) {
    g.setColour(headerColour);
    g.drawRoundedRectangle(2.0f, 2.0f, std::max(w - 4.0f, 0.0f), std::max(h - 4.0f, 0.0f), 6.0f,
                           1.0f);
  }
}

// Each Find method returns null when the name has no entry.
PerformanceBoard::RackHeader* PerformanceBoard::FindRackHeader(const juce::String& rack) const {
  const auto it = rackHeaders.find(rack);
  return it == rackHeaders.end() ? nullptr : it->second.get();
}

PerformanceBoard::RackHeader* PerformanceBoard::FindModuleHeader(const juce::String& group) const {
  const auto it = moduleHeaders.find(group);
  return it == moduleHeaders.end() ? nullptr : it->second.get();
}

PerformanceBoard::ModulePanel* PerformanceBoard::FindModulePanel(const juce::String& group) const {
  const auto it = modulePanels.find(group);
  return it == modulePanels.end() ? nullptr : it->second.get();
}

const PerformanceBoard::VisualModule* PerformanceBoard::FindVisualModule(
    const juce::String& group) const {
  const auto it = visualModules.find(group);
  return it == visualModules.end() ? nullptr : it->second.get();
}

void PerformanceBoard::LayoutHeaders() {
  // All headers are hidden and then reshown as they are laid out; box boards show none.
  for (auto& [name, header] : rackHeaders) header->setVisible(false);
  for (auto& [name, header] : moduleHeaders) header->setVisible(false);
  if (boxMode) return;
  for (const Section& band : rackHeaderBounds) {
    const juce::String rack = band.name;
    // A rack header is created once per rack name, and its callbacks capture that name by value.
    auto& slot = rackHeaders[rack];
    if (slot == nullptr) {
      slot = std::make_unique<RackHeader>();
      slot->isRack = true;
      // Rack headers take keyboard focus only on the main board.
      slot->setWantsKeyboardFocus(sourceIndex < 0);
      slot->setComponentID(HeaderId(kRackIdPrefix, rack));
      slot->getProperties().set(prop::kNavigation, true);
      slot->getProperties().set(prop::kManagedGeometry, true);
      slot->reflow.setComponentID(HeaderId(kReflowIdPrefix, rack));
      slot->reflow.setTooltip(board_text::kReflowTip);
      slot->reflow.onClick = [this, rack] { Reflow(rack); };
      slot->onClick = [this, rack] { ToggleRack(rack); };
      canvas.addChildComponent(*slot);
    }
    RackHeader& header = *slot;
    // The header text gets counts of this rack's placed sections and of its controls.
    const int modules =
        static_cast<int>(std::count_if(placedSections.begin(), placedSections.end(),
                                       [&](const Section& s) { return RackOf(s.name) == rack; }));
    const int count =
        static_cast<int>(std::count_if(controls.begin(), controls.end(), [&](const auto& c) {
          return RackOf(GroupFor(c->tile.id)) == rack;
        }));
    const RackHeaderText text = RackHeaderTexts(rack, modules, count, sourceIndex < 0);
    header.title = text.title;
    header.detail = text.detail;
    header.headerColour = RackColour(rack);
    // The toggle mirrors the expanded state, which is forced on while arranging.
    header.setToggleState(layoutEditing || SourceExpanded(rack), juce::dontSendNotification);
    header.setName(header.title + " rack");
    header.setTooltip("Open or close the " + header.title + " submodules.");
    // Reflow is offered only while arranging on the main board, and only for these three racks.
    header.reflow.setVisible(layoutEditing && sourceIndex < 0 &&
                             (rack == "SUBTRACTIVE" || rack == "FM" || rack == "ADDITIVE"));
    header.setBounds(band.bounds.getX(), band.bounds.getY(), band.bounds.getWidth(),
                     kRackHeaderHeight);
    header.resized();
    // On a source board the rack header is laid out but stays hidden.
    header.setVisible(sourceIndex < 0);
    // While arranging, the header itself ignores clicks, but its children still get them.
    header.setInterceptsMouseClicks(!layoutEditing, true);
  }
  for (const Section& section : placedSections) {
    const juce::Rectangle<int> r = section.bounds;
    // Sections with an empty rectangle, such as FM sections cleared for the compact rack, get no
    // header.
    if (r.getWidth() <= 0 || r.getHeight() <= 0) continue;
    const juce::String group = section.name;
    auto& slot = moduleHeaders[group];
    if (slot == nullptr) {
      slot = std::make_unique<RackHeader>();
      slot->setWantsKeyboardFocus(false);
      slot->setComponentID(HeaderId(kModuleIdPrefix, group));
      slot->dice.setComponentID(HeaderId(kDiceIdPrefix, group));
      slot->lock.setComponentID(HeaderId(kLockIdPrefix, group));
      slot->getProperties().set(prop::kNavigation, true);
      slot->getProperties().set(prop::kManagedGeometry, true);
      slot->dice.onClick = [this, group] { DiceModule(group); };
      slot->lock.onClick = [this, group] { LockModule(group); };
      canvas.addChildComponent(*slot);
    }
    RackHeader& header = *slot;
    const juce::String rack = RackOf(group);
    const juce::String module = ModuleOf(group);
    header.title = ModuleTitle(group);
    header.detail = {};
    header.headerColour = RackColour(rack);
    header.setToggleState(true, juce::dontSendNotification);
    const juce::String name = SourceCaption(rack) + kGroupSeparator + header.title;
    header.setName(name);
    header.setTooltip(name);
    // The FM routing and amp envelope headers shrink to 24 px when their section is at most 140 px
    // tall.
    const int h = rack == "FM" && r.getHeight() <= 140 &&
                          (module == "Operator routing" || module == "Amp envelope")
                      ? 24
                      : 32;
    // The module header itself never takes clicks; its buttons take them only outside arranging.
    header.setInterceptsMouseClicks(false, !layoutEditing);
    // Inside a panel the header becomes a panel child, and resized is rerun so it uses the new
    // header height; without a panel it sits on the canvas directly.
    if (ModulePanel* panel = FindModulePanel(group)) {
      panel->Place(header, {r.getX(), r.getY(), r.getWidth(), h});
      panel->resized();
    } else {
      header.setBounds(r.getX(), r.getY(), r.getWidth(), h);
      header.setVisible(true);
    }
  }
  // Runs after all module headers exist, so every one gets its buttons updated.
  RefreshHeaderActions();
}

void PerformanceBoard::ToggleRack(const juce::String& rack) {
  // Racks cannot be closed or opened while arranging.
  if (layoutEditing) return;
  // The new state flips the effective one, which SourceExpanded reports even when no entry is
  // stored yet.
  rackExpanded[rack] = !SourceExpanded(rack);
  resized();
  Save();
  RaiseControlsChanged();
}

void PerformanceBoard::Reflow(const juce::String& rack) {
  // The layout-edit callback runs before anything in the rack changes.
  if (onLayoutEdit) onLayoutEdit();
  std::vector<juce::Component*> list;
  // Cards and panels of the rack are collected for the position reset, and their stored bottoms
  // are dropped so Arrangement no longer stretches the band to them.
  if (rack == kFmRack && CompactFm())
    for (juce::Component* card : compactFm->Cards()) {
      list.push_back(card);
      card->getProperties().remove(prop::kSourceBottom);
    }
  for (auto& [key, panel] : modulePanels)
    if (RackOf(key) == rack) {
      list.push_back(panel.get());
      panel->getProperties().remove(prop::kSourceBottom);
    }
  for (auto it = sectionSizes.begin(); it != sectionSizes.end();)
    it = RackOf(it->first) == rack ? sectionSizes.erase(it) : std::next(it);
  for (auto& c : controls)
    if (RackOf(GroupFor(c->tile.id)) == rack) {
      c->width = 128;
      c->height = 148;
    }
  // Handlers see the list before the rack is laid out again.
  if (onResetPositions) onResetPositions(list);
  resized();
  Save();
  RaiseControlsChanged();
}

// ---- painting --------------------------------------------------------------------------------

void PerformanceBoard::PaintHousing(juce::Graphics& g) {
  const int width = canvas.getWidth(), height = canvas.getHeight();
  // An empty canvas has nothing to paint.
  if (width < 1 || height < 1) return;
  // Kept at the display's density, so the bands and frames stay as sharp as painted directly.
  const float density = DisplayDensity(g);
  // The key is built in a member vector, so its storage is reused from frame to frame.
  std::vector<std::int64_t>& key = nextHousingKey;
  key.clear();
  // The key covers everything the housing depends on: canvas size, theme, source index, density in
  // thousandths, each band's geometry and colour, and each visible panel's geometry and header
  // height.
  key.insert(key.end(), {width, height, static_cast<std::int64_t>(visual_v2::ThemeStorage()),
                         sourceIndex, juce::roundToInt(density * 1000.0f)});
  for (const Section& band : rackHeaderBounds)
    key.insert(key.end(), {band.bounds.getX(), band.bounds.getY(), band.bounds.getWidth(),
                           band.bounds.getHeight(), RackColour(band.name).getARGB()});
  for (const auto& [name, panel] : modulePanels)
    if (panel->isVisible())
      key.insert(key.end(), {panel->getX(), panel->getY(), panel->getWidth(), panel->getHeight(),
                             panel->headerHeight});
  // The housing is repainted only when the key changes or the image is invalid.
  if (key != housingKey || !housing.isValid()) {
    housingKey = key;
    // Boards of the perform area sit on the window's own surface: an opaque picture of it is a
    // plain copy per frame. A source rack sits on its workbench and keeps it showing through.
    const bool opaque = sourceIndex < 0;
    housing = PaintAtDensity(
        opaque ? juce::Image::RGB : juce::Image::ARGB, width, height, density,
        [&](juce::Graphics& h) {
          if (opaque) h.fillAll(PaletteColour(PaletteRole::Window));
          for (const Section& band : rackHeaderBounds) {
            const juce::Rectangle<float> r = band.bounds.toFloat();
            if (sourceIndex < 0)
              visual::Panel(h,
                            {r.getX() + 0.5f, r.getY() + 0.5f, std::max(r.getWidth() - 1.0f, 0.0f),
                             std::max(r.getHeight() - 1.0f, 0.0f)},
                            RackColour(band.name));
            else
              visual::FillMetallicShell(h, r);
          }
          for (const auto& [name, panel] : modulePanels)
            if (panel->isVisible())
              PaintModuleFrame(h, panel->getBounds(), panel->headerHeight, sourceIndex >= 0);
        });
    // Pieces are cut from a picture at one pixel a unit only.
    housingPicture.Clear();
    // The cut picture is rebuilt only for a see-through housing at density 1, which is the only
    // case that draws it below.
    if (!opaque && density == 1.0f) housingPicture.Cut(housing);
  }
  if (sourceIndex < 0 || density != 1.0f)
    DrawAtDensity(g, housing, density);
  else
    housingPicture.Draw(g);
}

void PerformanceBoard::DrawCanvas(juce::Graphics& g) {
  PaintHousing(g);
  if (sourceIndex < 0 && fmMatrixComplete) {
    const juce::Colour colour = RackColour("FM").withAlpha(0.8f);
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 4; ++j) {
        if (i == j) continue;
        // The amount from operator i into operator j among the twelve matrix controls.
        const int slot = (j - 1) * 3 + (i - 1 - (i > j ? 1 : 0));
        const auto id = static_cast<dsp::ControlId>(46 + slot);
        // Only routes with a positive amount are drawn.
        if (dsp::ReadControl(patch, id) <= 0.0f) continue;
        const ModulePanel* source = FindModulePanel("FM / Operator " + juce::String(i));
        const ModulePanel* target = FindModulePanel("FM / Operator " + juce::String(j));
        if (source == nullptr || target == nullptr || !source->isVisible() || !target->isVisible())
          continue;
        const juce::Rectangle<int> S = source->getBounds(), D = target->getBounds();
        const float sx = static_cast<float>(S.getRight()), sy = static_cast<float>(S.getY() + 20);
        // Each pair gets its own side offset (4 to 6 px) and lifts its top run by (i - 1) + (j -
        // 1) px more, so parallel routes stay apart; i = 2 into j = 3 gives an offset of 4 and a
        // lift of 7.
        const float off = static_cast<float>(4 + (4 * (i - 1) + (j - 1)) % 3);
        const float top =
            static_cast<float>(std::min(S.getY(), D.getY()) - 4 - ((i - 1) + (j - 1)));
        const float dx = static_cast<float>(D.getX()), dy = static_cast<float>(D.getY() + 20);
        // The route leaves the source's right edge 20 px below its top, rises above both panels,
        // crosses, drops to the target's left edge and ends in an arrowhead.
        juce::Path path;
        path.startNewSubPath(sx, sy);
        path.lineTo(sx + off, sy);
        path.lineTo(sx + off, top);
        path.lineTo(dx - off, top);
        path.lineTo(dx - off, dy);
        path.lineTo(dx, dy);
        g.setColour(colour);
        g.strokePath(path, juce::PathStrokeType(1.5f));
        g.fillEllipse(sx - 3.0f, sy - 3.0f, 6.0f, 6.0f);
        juce::Path arrow;
        arrow.addTriangle(dx, dy, dx - 6.0f, dy - 3.0f, dx - 6.0f, dy + 3.0f);
        g.fillPath(arrow);
      }
  }
  // While arranging a box board, each visible tile gets an outline and three grip strokes in its
  // bottom-right corner.
  if (boxMode && layoutEditing) {
    g.setColour(juce::Colour(ui::kAccentArgb).withAlpha(0.7f));
    for (const auto& c : controls) {
      if (!c->dial.isVisible() || !c->tile.isVisible()) continue;
      const juce::Rectangle<float> b = c->bounds.toFloat();
      g.drawRoundedRectangle(b.getX() + 1, b.getY() + 1, std::max(b.getWidth() - 2, 0.0f),
                             std::max(b.getHeight() - 2, 0.0f), 5.0f, 1.0f);
      for (const float k : {6.0f, 10.0f, 14.0f})
        g.drawLine(b.getRight() - k, b.getBottom() - 2, b.getRight() - 2, b.getBottom() - k, 1.5f);
    }
  }
  // An empty board shows a hint, except in inline mode.
  if (controls.empty() && !inlineMode) {
    g.setColour(PaletteColour(PaletteRole::MutedInk));
    g.setFont(BoardFont(13.0f, false));
    g.drawFittedText(
        boxMode ? board_text::kBoxHint : board_text::kBoardHint,
        {10, 10, std::max(canvas.getWidth() - 20, 0), std::max(canvas.getHeight(), 20) - 20},
        juce::Justification::centred, 2);
  }
}

// ---- drag-arrange on box boards --------------------------------------------------------------

void PerformanceBoard::LayoutMouseDown(const juce::MouseEvent& e) {
  // A press is tested in order against the 16 px bottom-right corner of a section (resize), then a
  // visible control (resize within 18 px of its corner, else move), then a section's top 30 px
  // (move). dragTarget.x holds a control index, dragTarget.y a section index, and -1 means none.
  if (!boxMode || !layoutEditing) return;
  const juce::Point<int> p = e.getPosition();
  dragStart.setPosition(p);
  dragTarget = {-1, -1};
  dragResizing = false;
  for (std::size_t i = 0; i < placedSections.size(); ++i) {
    const juce::Rectangle<int> r = placedSections[i].bounds;
    if (p.x >= r.getRight() - 16 && p.x < r.getRight() && p.y >= r.getBottom() - 16 &&
        p.y < r.getBottom()) {
      dragTarget.y = static_cast<int>(i);
      dragStart.setSize(r.getWidth(), r.getHeight());
      dragResizing = true;
      return;
    }
  }
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Control& c = *controls[i];
    if (!c.dial.isVisible() || !c.bounds.contains(p)) continue;
    dragTarget.x = static_cast<int>(i);
    dragStart.setSize(c.bounds.getWidth(), c.bounds.getHeight());
    dragResizing = p.x >= c.bounds.getRight() - 18 && p.y >= c.bounds.getBottom() - 18;
    return;
  }
  for (std::size_t i = 0; i < placedSections.size(); ++i) {
    const juce::Rectangle<int> r = placedSections[i].bounds;
    if (r.withHeight(std::min(r.getHeight(), 30)).contains(p)) {
      dragTarget.y = static_cast<int>(i);
      return;
    }
  }
}

void PerformanceBoard::LayoutMouseDrag(const juce::MouseEvent& e) {
  // Dragging only resizes; moves are settled on release.
  if (!boxMode || !layoutEditing || !dragResizing) return;
  const juce::Point<int> d = e.getPosition() - dragStart.getPosition();
  if (dragTarget.x >= 0 && dragTarget.x < static_cast<int>(controls.size())) {
    Control& c = *controls[static_cast<std::size_t>(dragTarget.x)];
    c.width = board_files::ClampControlWidth(dragStart.getWidth() + d.x);
    c.height = board_files::ClampControlHeight(dragStart.getHeight() + d.y);
    const auto stored = sectionSizes.find(GroupFor(c.tile.id));
    // A stored section width grows to keep the resized control plus 20 px.
    if (stored != sectionSizes.end())
      stored->second.width = std::max(stored->second.width, c.width + 20);
  } else if (dragTarget.y >= 0 && dragTarget.y < static_cast<int>(placedSections.size())) {
    PerformanceSize& size =
        sectionSizes[placedSections[static_cast<std::size_t>(dragTarget.y)].name];
    // A section's width stays between 120 and the canvas width (at least 120), and its height
    // between 0 and 1800.
    size.width = std::clamp(dragStart.getWidth() + d.x, 120, std::max(canvas.getWidth(), 120));
    size.height = std::clamp(dragStart.getHeight() + d.y, 0, 1800);
  } else {
    return;
  }
  // The board is laid out again on every drag event.
  resized();
}

void PerformanceBoard::LayoutMouseUp(const juce::MouseEvent& e) {
  if (!boxMode || !layoutEditing) return;
  const juce::Point<int> p = e.getPosition();
  // Releasing a moved control over another visible control of the same group swaps their places in
  // the controls vector, and with it their cells.
  if (!dragResizing && dragTarget.x >= 0 && dragTarget.x < static_cast<int>(controls.size())) {
    const auto pressed = static_cast<std::size_t>(dragTarget.x);
    const juce::String group = GroupFor(controls[pressed]->tile.id);
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const Control& c = *controls[i];
      if (c.dial.isVisible() && c.bounds.contains(p) && GroupFor(c.tile.id) == group) {
        std::swap(controls[i], controls[pressed]);
        break;
      }
    }
  } else if (!dragResizing && dragTarget.y >= 0 &&
             dragTarget.y < static_cast<int>(placedSections.size())) {
    // Releasing a moved section over another puts it before that one, then stably sorts the
    // controls by the new group rank, so each group keeps its inner order. Groups missing from the
    // order rank last.
    const juce::String pressed = placedSections[static_cast<std::size_t>(dragTarget.y)].name;
    for (const Section& target : placedSections) {
      if (!target.bounds.contains(p)) continue;
      std::vector<juce::String> order = SectionNames();
      order.erase(std::remove(order.begin(), order.end(), pressed), order.end());
      const auto at = std::find(order.begin(), order.end(), target.name);
      order.insert(at, pressed);
      moduleExpanded[pressed] = true;
      const auto rank = [&order](const juce::String& g) {
        const auto it = std::find(order.begin(), order.end(), g);
        return static_cast<std::size_t>(it - order.begin());
      };
      std::stable_sort(controls.begin(), controls.end(), [&](const auto& a, const auto& b) {
        return rank(GroupFor(a->tile.id)) < rank(GroupFor(b->tile.id));
      });
      break;
    }
  }
  // The press state is cleared and the board relaid, saved and announced after every release in
  // box arranging, even when nothing moved.
  dragTarget = {-1, -1};
  resized();
  Save();
  RaiseControlsChanged();
}

}  // namespace vantorel::desktop
