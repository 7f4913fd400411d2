/*
 * Hosts the Design view: a history canvas with a mini map, an optional modulation matrix overlay,
 * left and right tool rails, four source toggles, the randomize and mutate actions, navigation,
 * tempo and zoom controls. It edits nothing itself. Clicks go out through the std::function
 * callbacks, and the owner pushes results back through SetPatch, SetHistory and SetHostTempo. The
 * history is kept as a pointer to the owner's DesignHistory, which the navigation buttons and
 * EditText read later. Zoom and pan live here and are copied into both the canvas and the map. The
 * static housing is painted into a cached image that both paint and the canvas background draw
 * from.
 */
#include "desktop/design/design_launchpad.h"

#include <algorithm>
#include <cmath>

#include "desktop/design/design_graph.h"
#include "desktop/design/weave_model.h"
#include "desktop/foundation/child_bounds.h"
#include "desktop/foundation/control_texts.h"
#include "desktop/foundation/housing_painters.h"
#include "desktop/foundation/layout_element.h"
#include "desktop/foundation/morph_painters.h"
#include "desktop/foundation/surface_palette.h"
#include "desktop/foundation/vantorel_look_and_feel.h"

namespace vantorel::desktop {

namespace {

// The source indices of the four source buttons, also checked by SetPatch when it looks for a
// missing source; the same four indices have captions in SourceCaption.
constexpr std::array<std::size_t, 4> kSourceIndices = {0, 1, 2, 4};

juce::Colour Accent() {
  return juce::Colour(design::kAccentBlue);
}
juce::Colour Text() {
  return design::RoleColour(design::Role::Text);
}
juce::Colour Muted() {
  return design::RoleColour(design::Role::Muted);
}

// Any index other than 1, 2 or 4 falls through to the default caption.
const char* SourceCaption(std::size_t source) {
  switch (source) {
    case 1:
      return "FM";
    case 2:
      return "ADDITIVE";
    case 4:
      return "WAVETABLE";
    default:
      return "SUBTRACTIVE";
  }
}

// Slices a rail into button slots from `top` down: each slot as tall as `slot` gives for the
// height still left of the budget, the button 6 px shorter.
template <typename Slot>
void PlaceRail(std::initializer_list<juce::Component*> buttons, int x, int top, int budget,
               Slot slot) {
  // Each slot's height comes from the budget still left. With the right rail's rule and a budget
  // of 200, each slot is min(66, left, 88) = 66, so the buttons are 60 px tall and 2 px stay
  // unused.
  int left = budget;
  for (juce::Component* button : buttons) {
    const int height = std::max(slot(left), 0);
    button->setBounds(x, top, 62, std::max(height - 6, 0));
    top += height;
    left -= height;
  }
}

}  // namespace

// ---- buttons -------------------------------------------------------------------------------

DesignLaunchpad::SourceButton::SourceButton(std::size_t sourceIndex, const juce::String& caption)
    : juce::TextButton(caption), source(sourceIndex) {}

// The toggle state shows whether the source is enabled in the patch. selected marks the source
// being edited; it gets an accent glyph and an underline, dimmed when the source is off.
void DesignLaunchpad::SourceButton::paintButton(juce::Graphics& g, bool highlighted, bool down) {
  const bool on = getToggleState();
  const juce::Rectangle<float> area = getLocalBounds().toFloat().reduced(1.0f);
  // The panel is drawn only when the button is hovered, pressed or selected, so idle sources sit
  // flat on the housing.
  if (down || highlighted || selected) visual::Panel(g, area, Accent());
  const juce::Colour glyph = selected ? Accent() : Text();
  visual_v2::DrawSourceGlyph(g, {area.getX() + 9.0f, area.getCentreY() - 10.0f, 22.0f, 20.0f},
                             visual_v2::GlyphForEngine(static_cast<int>(source)),
                             glyph.withAlpha(on ? 0.95f : 0.2025f));
  if (selected) {
    g.setColour(Accent().withAlpha(on ? 0.8f : 0.36f));
    g.drawLine(area.getX() + 37.0f, area.getBottom() - 3.0f, area.getRight() - 12.0f,
               area.getBottom() - 3.0f, 1.0f);
  }
  g.setColour(Text().withAlpha(on ? 1.0f : 0.45f));
  g.setFont(design::Font(11.0f, on));
  const float left = area.getX() + 39.0f;
  g.drawText(
      getButtonText(),
      juce::Rectangle<float>(left, area.getY(), std::max(area.getRight() - 8.0f - left, 0.0f),
                             area.getHeight()),
      juce::Justification::centredLeft, true);
}

DesignLaunchpad::Tool::Tool(int toolKind, const juce::String& caption)
    : juce::TextButton(caption), kind(toolKind) {}

// A tool paints its caption alone below 39 px of height. Taller tools get an icon chosen by kind,
// scaled to 72% below 60 px, with the caption in the bottom 18 px.
void DesignLaunchpad::Tool::paintButton(juce::Graphics& g, bool highlighted, bool down) {
  const bool toggled = getToggleState();
  const juce::Rectangle<float> area = getLocalBounds().toFloat().reduced(2.0f);
  const float aw = area.getWidth();
  const float ah = area.getHeight();
  const juce::Colour accent = highlighted || toggled ? Accent() : Muted();
  if (highlighted || down || toggled) {
    g.setColour(design::RoleColour(design::Role::Well));
    g.fillRoundedRectangle(area, 6.0f);
  }
  if (toggled) {
    g.setColour(Text());
    g.fillRoundedRectangle(area.getX(), area.getY() + ah / 2.0f - 7.0f, 2.0f, 14.0f, 1.0f);
  }
  // For example, an 82 px rail slot gives a 76 px button with a 72 px area, so the full icon is
  // drawn. A 40 px slot leaves a 30 px area, so only the caption is drawn.
  if (ah < 39.0f) {
    g.setColour(accent);
    g.setFont(design::Font(11.0f, false));
    g.drawText(getButtonText(), area, juce::Justification::centred, true);
    return;
  }
  const float left = area.getX() + aw / 2.0f - 13.0f;
  // The 24 px icon box is centred 13 px below the area top on short buttons and 19 px below on
  // tall ones.
  const float top = area.getY() + (ah < 60.0f ? 13.0f : 19.0f) - 12.0f;
  const juce::Rectangle<float> box(left, top, 26.0f, 24.0f);
  {
    juce::Graphics::ScopedSaveState state(g);
    if (ah < 60.0f)
      g.addTransform(
          juce::AffineTransform::scale(0.72f, 0.72f, box.getCentreX(), box.getCentreY()));
    g.setColour(accent.withAlpha(highlighted ? 1.0f : 0.85f));
    // The kinds come from the constructor: 0 MATRIX, 1 EXPRESSION, 5 NOTES, 6 ARP, 7 SEQ. FX has
    // kind 4 and falls to the default bars.
    switch (kind) {
      case 0: {
        juce::Path wave;
        // 25 points, one per pixel across the 24 px box, on a sine of amplitude 8 around the box
        // middle.
        for (int k = 0; k <= 24; ++k) {
          const juce::Point<float> p(left + static_cast<float>(k),
                                     top + 12.0f + 8.0f * std::sin(0.27f * static_cast<float>(k)));
          if (k == 0)
            wave.startNewSubPath(p);
          else
            wave.lineTo(p);
        }
        g.strokePath(wave, juce::PathStrokeType(1.3f));
        break;
      }
      case 1:
        g.setFont(design::Font(16.0f, false));
        g.drawText("f(x)", box, juce::Justification::centred, false);
        break;
      case 5:
        g.drawRoundedRectangle(left + 3.0f, top + 1.0f, 20.0f, 22.0f, 3.0f, 1.2f);
        for (float y : {6.0f, 11.0f, 16.0f})
          g.drawLine(left + 7.0f, top + y, left + 19.0f, top + y);
        break;
      case 6:
        for (int i = 0; i < 4; ++i)
          g.fillRoundedRectangle(left + 2.0f + 6.0f * static_cast<float>(i),
                                 top + 19.0f - 5.0f * static_cast<float>(i), 5.0f, 4.0f, 1.0f);
        break;
      case 7:
        for (float x : {3.0f, 11.0f, 19.0f})
          for (float y : {2.0f, 10.0f, 18.0f})
            g.fillRoundedRectangle(left + x, top + y, 5.0f, 5.0f, 1.0f);
        break;
      default: {
        // Half-heights of five vertical bars, each centred on the box middle.
        constexpr std::array<float, 5> kHalf = {4.0f, 10.0f, 6.0f, 12.0f, 8.0f};
        for (std::size_t i = 0; i < kHalf.size(); ++i) {
          const float x = left + 4.0f + 5.0f * static_cast<float>(i);
          g.drawLine(x, top + 12.0f - kHalf[i], x, top + 12.0f + kHalf[i], 1.2f);
        }
        break;
      }
    }
  }
  g.setColour(highlighted || toggled ? Text() : Muted());
  g.setFont(design::Font(11.0f, false));
  // A long caption ("EXPRESSION") narrows a little rather than losing its end.
  g.drawFittedText(getButtonText(), area.withTrimmedTop(std::max(ah - 18.0f, 0.0f)).toNearestInt(),
                   juce::Justification::centred, 1, 0.75f);
}

DesignLaunchpad::Action::Action(int actionKind, const juce::String& caption)
    : juce::TextButton(caption), kind(actionKind) {}

// Draws a small branching glyph at fixed x positions 11 to 31; kind 0 (Randomize) adds a crossing
// edge and a fourth node. The title sits from x 43 with the subtitle below it, and both are
// clipped to the button's width.
void DesignLaunchpad::Action::paintButton(juce::Graphics& g, bool highlighted, bool down) {
  const juce::Rectangle<float> area = getLocalBounds().toFloat().reduced(1.0f);
  const float m = area.getCentreY();
  visual::Panel(g, area, Accent());
  if (highlighted || down) {
    g.setColour(Accent().withAlpha(down ? 0.12f : 0.06f));
    g.fillRoundedRectangle(area, 6.0f);
  }
  g.setColour((highlighted || down ? Accent() : Text()).withAlpha(down ? 0.55f : 1.0f));
  g.drawLine(13.0f, m, 31.0f, m - 11.0f, 1.3f);
  g.drawLine(13.0f, m, 31.0f, m + 11.0f, 1.3f);
  std::vector<juce::Point<float>> circles = {{13.0f, m}, {31.0f, m - 11.0f}, {31.0f, m + 11.0f}};
  if (kind == 0) {
    g.drawLine(31.0f, m - 11.0f, 31.0f, m + 11.0f, 1.3f);
    g.drawLine(11.0f, m - 11.0f, 31.0f, m + 11.0f, 1.3f);
    g.drawLine(11.0f, m - 11.0f, 31.0f, m - 11.0f, 1.3f);
    circles.push_back({11.0f, m - 11.0f});
  }
  for (const juce::Point<float> c : circles)
    g.drawEllipse(c.x - 2.5f, c.y - 2.5f, 5.0f, 5.0f, 1.3f);
  const auto width = static_cast<float>(getWidth());
  g.setColour(Text());
  g.setFont(design::Font(12.0f, true));
  g.drawText(getButtonText(), juce::Rectangle<float>(43.0f, 5.0f, width - 47.0f, 20.0f),
             juce::Justification::centredLeft, true);
  g.setColour(Muted());
  g.setFont(design::Font(11.0f, false));
  g.drawText(kind == 0 ? kDesignRandomizeSubtitle : kDesignMutateSubtitle,
             juce::Rectangle<float>(43.0f, 27.0f, width - 47.0f, 16.0f),
             juce::Justification::centredLeft, true);
}

// ---- the launchpad -------------------------------------------------------------------------

DesignLaunchpad::DesignLaunchpad()
    : randomize_(0, "Randomize"),
      mutate_(1, "Mutate"),
      matrixTool_(0, "MATRIX"),
      expressionTool_(1, "EXPRESSION"),
      fxTool_(4, "FX"),
      notesTool_(5, "NOTES"),
      arpTool_(6, "ARP"),
      seqTool_(7, "SEQ"),
      sources_{SourceButton(0, SourceCaption(0)), SourceButton(1, SourceCaption(1)),
               SourceButton(2, SourceCaption(2)), SourceButton(4, SourceCaption(4))} {
  setComponentID(kDesignLaunchpadId);
  getProperties().set(layout_property::kBackgroundOwner, true);
  addAndMakeVisible(canvas_);
  addAndMakeVisible(map_);
  matrix_.setComponentID(kDesignMatrixId);
  // The matrix starts hidden; ShowMatrix and resized decide when it is visible.
  addChildComponent(matrix_);

  Prepare(randomize_, "design-randomize",
          "Randomize into a new branch; preserve the selected sound in its current lane.");
  Prepare(mutate_, "design-mutate",
          "Evolve the selected branch. Earlier futures remain available.");
  Prepare(previous_, "design-previous", "Recall the parent sound.");
  Prepare(next_, "design-next", "Recall the newest child sound.");
  Prepare(matrixTool_, "design-modulations", "Open the modulation matrix in Design's left rail.");
  Prepare(expressionTool_, "design-expressions",
          "Open the expression builder for a chosen control.");
  Prepare(fxTool_, "design-fx", "Open effects.");
  Prepare(notesTool_, "design-notes", "Notes for this variation.");
  Prepare(arpTool_, "design-arp", "Open the floating ARP editor.");
  Prepare(seqTool_, "design-sequence", "Open the floating SEQ editor.");
  Prepare(mix_, "design-add-source", "Mix all four sources: levels, sends and filter cutoffs.");
  Prepare(addSource_, "design-new-source", "Add a synthesis source to this sound.");
  Prepare(toolsToggle_, "design-tools-toggle", "Show or hide ARP, sequence and effects tools.");
  Prepare(zoomOut_, "design-zoom-out", "Zoom out.");
  Prepare(zoomIn_, "design-zoom-in", "Zoom in.");
  Prepare(fit_, "design-fit", "Fit this exploration in the canvas.");
  // Each callback captures its own source index by value, so the owner learns which source was
  // clicked.
  for (SourceButton& button : sources_) {
    addAndMakeVisible(button);
    design::Quiet(button);
    button.setComponentID("design-source-" + juce::String(static_cast<int>(button.source)));
    const std::size_t source = button.source;
    button.onClick = [this, source] {
      if (onSource) onSource(source);
    };
  }

  randomize_.onClick = [this] {
    if (onRandomize) onRandomize();
  };
  mutate_.onClick = [this] {
    if (onMutate) onMutate();
  };
  fxTool_.onClick = [this] {
    if (onFx) onFx();
  };
  arpTool_.onClick = [this] {
    if (onArp) onArp();
  };
  seqTool_.onClick = [this] {
    if (onSeq) onSeq();
  };
  mix_.onClick = [this] {
    if (onMix) onMix();
  };
  addSource_.onClick = [this] {
    if (onAddSource) onAddSource();
  };
  // Uses the same rule as UpdateNavigation's enabled state: the current node needs a parent id
  // that still names a node.
  previous_.onClick = [this] {
    const DesignHistory::Node* node =
        history_ != nullptr ? history_->Find(history_->current) : nullptr;
    if (node != nullptr && node->parent != 0 && history_->Find(node->parent) != nullptr && onSelect)
      onSelect(node->parent);
  };
  next_.onClick = [this] {
    if (history_ == nullptr) return;
    // nodes are in creation order, so walking backwards finds the newest child of the current node
    // first.
    for (auto it = history_->nodes.rbegin(); it != history_->nodes.rend(); ++it) {
      if (it->parent != history_->current) continue;
      if (it->id != 0 && onSelect) onSelect(it->id);
      return;
    }
  };
  // While the matrix is hidden and the owner has a handler, the request goes to the owner and the
  // view does not toggle itself; otherwise the overlay toggles here.
  matrixTool_.onClick = [this] {
    if (!matrixShown_ && onMatrixRequest)
      onMatrixRequest();
    else
      ToggleMatrix();
  };
  // The matrix overlay is closed and the layout redone before the owner is told to open the
  // expression builder.
  expressionTool_.onClick = [this] {
    matrixShown_ = false;
    matrixTool_.setToggleState(false, juce::dontSendNotification);
    resized();
    repaint();
    if (onExpression) onExpression();
  };
  notesTool_.onClick = [this] { EditText(true); };
  // Expanding or collapsing the right rail changes the canvas width, so the selection is refocused
  // and the owner may relayout.
  toolsToggle_.onClick = [this] {
    toolsExpanded_ = !toolsExpanded_;
    resized();
    FocusSelection();
    repaint();
    if (onLayoutRequest) onLayoutRequest();
  };
  // Each step divides or multiplies by kDesignZoomStep and is clamped to the zoom range; Zoom then
  // refocuses the selection.
  zoomOut_.onClick = [this] { Zoom(std::max(zoom_ / kDesignZoomStep, kDesignZoomMin)); };
  zoomIn_.onClick = [this] { Zoom(std::min(zoom_ * kDesignZoomStep, kDesignZoomMax)); };
  fit_.onClick = [this] { Fit(); };

  // The slider keeps a pointer to the shared look and feel, which the destructor clears again.
  bpm_.setLookAndFeel(&SharedLookAndFeel());
  bpm_.setSliderStyle(juce::Slider::IncDecButtons);
  bpm_.setTextBoxStyle(juce::Slider::TextBoxLeft, false, 76, 26);
  bpm_.setRange(30.0, 300.0, 1.0);
  bpm_.setTextValueSuffix(kDesignBpmSuffix);
  ReadTypedNumbers(bpm_);
  bpm_.setScrollWheelEnabled(false);
  bpm_.setWantsKeyboardFocus(false);
  bpm_.setMouseClickGrabsKeyboardFocus(false);
  // Set without notification so construction does not send a patch out.
  bpm_.setValue(patch_.performance.bpm, juce::dontSendNotification);
  // While the host supplies a tempo, edits are ignored (SetHostTempo also disables the slider).
  // Otherwise a copy of the patch with the new bpm is sent; patch_ itself changes only when the
  // owner calls SetPatch.
  bpm_.onValueChange = [this] {
    if (hostTempo_ > 0.0) return;
    dsp::Patch edited = patch_;
    edited.performance.bpm = static_cast<float>(bpm_.getValue());
    if (onPatch) onPatch(edited);
  };
  addAndMakeVisible(bpm_);

  canvas_.onSelect = [this](std::uint64_t id) {
    if (onSelect) onSelect(id);
  };
  canvas_.onDoubleClick = [this](std::uint64_t id) {
    if (onSelect) onSelect(id);
    // EditText renames whichever node is current in the history when it runs.
    EditText(false);
  };
  canvas_.onMenu = [this](std::uint64_t id, juce::Component* component) {
    if (onNodeMenu) onNodeMenu(id, component);
  };
  canvas_.onShape = [this](const dsp::Patch& patch) {
    if (onPatch) onPatch(patch);
  };
  canvas_.onView = [this](float x, float y) { StorePans(x, y); };
  // The canvas carries its piece of the housing in its own cached picture and paints opaque.
  canvas_.paintBackground = [this](juce::Graphics& g) {
    // The housing is cached for the whole launchpad, so the canvas draws it shifted by its own
    // position to show only the piece under it, scaled back from physical pixels.
    EnsureHousing(
        std::max(static_cast<float>(g.getInternalContext().getPhysicalPixelScaleFactor()), 1.0f));
    if (!housing_.isValid()) return;
    g.drawImageTransformed(housing_, juce::AffineTransform::scale(1.0f / housingScale_)
                                         .translated(static_cast<float>(-canvas_.getX()),
                                                     static_cast<float>(-canvas_.getY())));
  };
  // Opaque is valid because paintBackground covers the canvas with the opaque housing image.
  canvas_.setOpaque(true);
  map_.onPan = [this](float x, float y) { StorePans(x, y); };
  matrix_.onPatchEdit = [this](const dsp::Patch& patch) {
    if (onPatch) onPatch(patch);
  };
  matrix_.onEditExpression = [this](std::size_t) {
    if (onExpression) onExpression();
  };
  // Applies the default patch so the source toggles, the add-source state and the tempo start
  // consistent.
  SetPatch(patch_, 0);
  UpdateNavigation();
}

// Detaches the shared look and feel before the members are destroyed.
DesignLaunchpad::~DesignLaunchpad() {
  bpm_.setLookAndFeel(nullptr);
}

void DesignLaunchpad::Prepare(juce::Button& button, const char* id, const char* tooltip) {
  addAndMakeVisible(button);
  design::Quiet(button);
  button.setComponentID(id);
  button.setTooltip(tooltip);
}

void DesignLaunchpad::SetPatch(const dsp::Patch& patch, std::size_t selectedSource) {
  patch_ = patch;
  selectedSource_ = selectedSource;
  canvas_.SetPatch(patch_, selectedSource_);
  matrix_.SetPatch(patch_);
  bool missing = false;
  // Add source is enabled only while at least one of the four shown sources is absent from the
  // patch.
  for (std::size_t s : kSourceIndices) missing = missing || !woven::Present(patch_, s);
  addSource_.setEnabled(missing);
  // A positive host tempo overrides the patch tempo in the display.
  bpm_.setValue(hostTempo_ > 0.0 ? hostTempo_ : static_cast<double>(patch_.performance.bpm),
                juce::dontSendNotification);
  for (SourceButton& button : sources_) {
    button.setVisible(true);
    button.setEnabled(true);
    const bool present = woven::Present(patch_, button.source);
    // A button shows on only when its source is present and enabled, and it is marked selected
    // only when present and chosen.
    button.setToggleState(present && patch_.mix.engine[button.source].enabled,
                          juce::dontSendNotification);
    button.selected = present && button.source == selectedSource_;
    button.repaint();
  }
}

void DesignLaunchpad::SetHistory(const DesignHistory& history) {
  const std::uint64_t previous = currentId_;
  history_ = &history;
  canvas_.SetHistory(history);
  map_.SetHistory(history);
  currentId_ = history.current;
  // The first node in creation order identifies the exploration; an empty history gives 0.
  const std::uint64_t root = history.nodes.empty() ? 0 : history.nodes.front().id;
  if (root != rootId_) {
    // Only a history that was itself reset starts a new exploration. Once the history is full,
    // every new variation prunes the oldest node and the first id moves on: the view stays.
    const bool fresh = rootId_ == 0 || history.nodes.size() <= 1;
    // The view is reset only for a new exploration. For example, with rootId_ 5 and a full history
    // whose front moves to id 6 after pruning, fresh is false and zoom and pan stay. After Reset
    // the front is a lone root, so fresh is true.
    rootId_ = root;
    if (fresh) {
      zoom_ = 1.0f;
      panX_ = 0.0f;
      panY_ = 0.0f;
    }
  }
  UpdateNavigation();
  canvas_.SetView(zoom_, panX_, panY_);
  resized();
  repaint();
  // The view refocuses only when the current node changed, so a user's pan survives unrelated
  // history updates.
  if (currentId_ != previous) FocusSelection();
}

void DesignLaunchpad::ResetView() {
  zoom_ = 1.0f;
  panX_ = 0.0f;
  panY_ = 0.0f;
  UpdateView();
}

// The enabled states mirror what the previous and next handlers will act on.
void DesignLaunchpad::UpdateNavigation() {
  const DesignHistory::Node* node =
      history_ != nullptr ? history_->Find(history_->current) : nullptr;
  previous_.setEnabled(node != nullptr && node->parent != 0 &&
                       history_->Find(node->parent) != nullptr);
  const bool children =
      node != nullptr &&
      std::any_of(history_->nodes.begin(), history_->nodes.end(),
                  [&](const DesignHistory::Node& n) { return n.parent == node->id; });
  next_.setEnabled(children);
}

// A tempo of 0 or below means the host supplies none, which makes the slider editable again.
void DesignLaunchpad::SetHostTempo(double bpm) {
  hostTempo_ = bpm;
  bpm_.setEnabled(hostTempo_ <= 0.0);
  bpm_.setValue(hostTempo_ > 0.0 ? hostTempo_ : static_cast<double>(patch_.performance.bpm),
                juce::dontSendNotification);
}

void DesignLaunchpad::ShowMatrix(bool shown) {
  matrixShown_ = shown;
  matrixTool_.setToggleState(shown, juce::dontSendNotification);
  // Over the canvas there is room for the list and the selected connection side by side.
  if (shown) matrix_.SetCompact(false);
  resized();
  if (shown) matrix_.toFront(false);
  repaint();
}

void DesignLaunchpad::ToggleMatrix() {
  ShowMatrix(!matrixShown_);
}

void DesignLaunchpad::SetToolsExpanded(bool expanded) {
  toolsExpanded_ = expanded;
  resized();
  FocusSelection();
  repaint();
}

// The canvas computes the pan that brings the current node into view; the map is then given the
// same pan and visible fraction.
void DesignLaunchpad::FocusSelection() {
  const juce::Point<float> focus = canvas_.FocusSelection();
  panX_ = focus.x;
  panY_ = focus.y;
  canvas_.SetView(zoom_, panX_, panY_);
  map_.SetView(canvas_.VisibleFraction(), panX_, panY_);
}

void DesignLaunchpad::UpdateView() {
  canvas_.SetView(zoom_, panX_, panY_);
  resized();
  repaint();
}

void DesignLaunchpad::Zoom(float zoom) {
  zoom_ = zoom;
  UpdateView();
  FocusSelection();
}

// Fit takes the canvas's fitting zoom and clears the pan; unlike Zoom it does not refocus the
// selection.
void DesignLaunchpad::Fit() {
  zoom_ = canvas_.FitZoom();
  panX_ = 0.0f;
  panY_ = 0.0f;
  UpdateView();
}

// Both the canvas and the map report pans here, so each stays in step with the other.
void DesignLaunchpad::StorePans(float panX, float panY) {
  panX_ = panX;
  panY_ = panY;
  canvas_.SetView(zoom_, panX_, panY_);
  map_.SetView(canvas_.VisibleFraction(), panX_, panY_);
}

juce::String DesignLaunchpad::ZoomText() const {
  return juce::String(juce::roundToInt(zoom_ * 100.0f)) + "%";
}

// The reserved width equals the map's width plus 184: 140 + 184 below 840 px, otherwise min(w / 6,
// 208) + 184. For example, w = 1200 reserves 384, so a 1176 px row leaves 784 px for the hint.
// Widths under 9 px return 0 and the hint is not drawn.
int DesignLaunchpad::HintWidth(int rowWidth, int w) {
  const int reserved = w < 840 ? 324 : (w / 6 < 208 ? w / 6 + 184 : 392);
  const int width = rowWidth - reserved - 8;
  return width < 9 ? 0 : width;
}

// The dialog's title line is the node's label in both modes. The field holds the notes or the
// label. Save returns 1 and Cancel returns 0.
void DesignLaunchpad::EditText(bool notes) {
  const DesignHistory::Node* node =
      history_ != nullptr ? history_->Find(history_->current) : nullptr;
  if (node == nullptr) return;
  auto* box = new juce::AlertWindow(notes ? kDesignNotesTitle : kDesignRenameTitle,
                                    juce::String::fromUTF8(node->label.c_str()),
                                    juce::MessageBoxIconType::NoIcon);
  box->setLookAndFeel(&SharedLookAndFeel());
  box->addTextEditor(kDesignTextFieldName,
                     juce::String::fromUTF8(notes ? node->notes.c_str() : node->label.c_str()),
                     notes ? kDesignNotesField : kDesignNameField);
  box->addButton(kDesignSave, 1, juce::KeyPress(juce::KeyPress::returnKey));
  box->addButton(kDesignCancel, 0, juce::KeyPress(juce::KeyPress::escapeKey));
  const std::uint64_t id = node->id;
  // enterModalState is called with deleteWhenDismissed true, so the window deletes itself. The
  // safe pointers let the callback notice if the launchpad or window is already gone.
  juce::Component::SafePointer<DesignLaunchpad> self(this);
  juce::Component::SafePointer<juce::AlertWindow> window(box);
  box->enterModalState(
      true, juce::ModalCallbackFunction::create([self, window, id, notes](int result) {
        if (result != 1 || self == nullptr || window == nullptr || !self->onEditText) return;
        // The text is trimmed but not checked, so an empty string is passed to onEditText.
        const juce::String text = window->getTextEditorContents(kDesignTextFieldName).trim();
        self->onEditText(id, text.toStdString(), notes);
      }),
      true);
}

// Lays out from the bottom up: a 12 px margin, a 48 px source strip, 8 px, a 32 px zoom row and 12
// px. H = h - 124 is therefore the height left above them.
void DesignLaunchpad::resized() {
  const int w = getWidth();
  const int h = getHeight();
  juce::Rectangle<int> area = getLocalBounds().reduced(12);

  sourceStrip_ = area.removeFromBottom(48);
  {
    juce::Rectangle<int> strip = sourceStrip_;
    mix_.setBounds(strip.removeFromRight(112).reduced(4, 6));
    // Above 1050 px the first 104 px of the strip are kept for the sources caption that paint
    // draws there.
    if (w > 1050) strip.removeFromLeft(104);
    std::array<juce::Rectangle<int>, 4> slots;
    // Dividing by 4, 3 and 2 of what remains yields four equal quarters; for example, 400 px
    // becomes 100 px each.
    slots[0] = strip.removeFromLeft(strip.getWidth() / 4);
    slots[1] = strip.removeFromLeft(strip.getWidth() / 3);
    slots[2] = strip.removeFromLeft(strip.getWidth() / 2);
    slots[3] = strip;
    for (std::size_t i = 0; i < slots.size(); ++i) sources_[i].setBounds(slots[i].reduced(4, 6));
  }
  area.removeFromBottom(8);
  zoomRow_ = area.removeFromBottom(32);
  {
    juce::Rectangle<int> row = zoomRow_;
    // The map is 140 px below 840 px of width, otherwise a sixth of the width capped at 208, and
    // never wider than the row. HintWidth assumes these same widths.
    const int mapWidth = std::min(w < 840 ? 140 : std::min(w / 6, 208), row.getWidth());
    map_.setBounds(row.removeFromRight(mapWidth).reduced(3, 0));
    juce::Rectangle<int> group = row.removeFromRight(std::min(row.getWidth(), 176)).reduced(2, 0);
    fit_.setBounds(group.removeFromRight(40));
    group.removeFromRight(4);
    zoomIn_.setBounds(group.removeFromRight(34));
    zoomOut_.setBounds(group.removeFromLeft(34));
    zoomReadout_ = group;
  }
  area.removeFromBottom(12);
  const int H = h - 124;

  leftRail_ = area.removeFromLeft(68);
  area.removeFromLeft(12);
  // Slots of up to 82 px with 6 px between them, never taller than what is left.
  {
    // Left tools start at x 15 and y 20 with slots of at most 82 px, 6 px apart. For example, with
    // H = 150 the budget of 140 gives slots of 82 and 52, then 0, so NOTES collapses to zero
    // height.
    int top = 20;
    int left = H - 10;
    for (Tool* tool : {&matrixTool_, &expressionTool_, &notesTool_}) {
      const int slot = std::max(std::min(82, left), 0);
      tool->setBounds(15, top, 62, std::max(slot - 6, 0));
      tool->setVisible(true);
      top += slot + 6;
      left -= slot + 6;
    }
  }

  rightRail_ = {};
  for (Tool* tool : {&arpTool_, &seqTool_, &fxTool_}) tool->setVisible(toolsExpanded_);
  if (toolsExpanded_) {
    rightRail_ = area.removeFromRight(68);
    area.removeFromRight(12);
    const int budget = H - 10;
    // The rail is split into thirds of at most 88 px. A budget under 6 gives each slot 1 px, which
    // leaves zero-height buttons.
    PlaceRail({&arpTool_, &seqTool_, &fxTool_}, rightRail_.getX() + 3, 20, budget,
              [budget](int left) {
                return budget < 6 ? 1 : std::min({budget / 3, left, 88});
              });
  }

  const juce::Rectangle<int> centre = area;
  const int cx = centre.getX();
  // The top row has fixed offsets: the actions and navigation run from the centre's left edge, and
  // the tools toggle, tempo and add-source buttons run from its right edge.
  randomize_.setBounds(cx, 13, 136, 50);
  mutate_.setBounds(cx + 136 + 8, 13, 130, 50);
  const int navigation = cx + 136 + 8 + 130 + 12;
  previous_.setBounds(navigation + 1, 20, 30, 36);
  next_.setBounds(navigation + 32 + 1, 20, 30, 36);
  int right = centre.getRight();
  toolsToggle_.setBounds(right - 76, 20, 76, 36);
  toolsToggle_.setButtonText(toolsExpanded_ ? kDesignToolsExpanded : kDesignToolsCollapsed);
  toolsToggle_.setToggleState(toolsExpanded_, juce::dontSendNotification);
  right -= 76 + 8;
  bpm_.setBounds(right - 120, 20, 120, 36);
  right -= 120 + 8;
  addSource_.setBounds(right - 112, 20, 112, 36);

  // The canvas starts at y 76 and is H - 64 tall, so its bottom lines up with the area above the
  // zoom row.
  canvas_.setBounds(cx, 76, centre.getWidth(), std::max(H - 64, 0));

  if (matrixShown_) {
    // The overlay is inset 8 px on the canvas. Each side is at most 840 by 400 and never below 0;
    // for example, a 1000 px centre gives an 840 px width.
    const int width = std::min(std::max(centre.getWidth(), 16), 856) - 16;
    const int height = std::min(std::max(h - canvas_.getY(), 16), 416) - 16;
    matrix_.setBounds(canvas_.getX() + 8, canvas_.getY() + 8, width, height);
    matrix_.setVisible(true);
    matrix_.toFront(false);
  } else {
    matrix_.setBounds({});
    matrix_.setVisible(false);
  }
  map_.SetView(canvas_.VisibleFraction(), panX_, panY_);
  KeepChildrenInside(*this);
}

// Draws only layout-dependent static parts, so it relies on the rectangles that resized stored.
void DesignLaunchpad::PaintHousing(juce::Graphics& g) {
  visual::FillMetallicShell(g, getLocalBounds().toFloat());
  visual::Panel(g, canvas_.getBounds().toFloat(), Muted());
  visual::Panel(g, sourceStrip_.toFloat(), Text());
  visual::Panel(g, leftRail_.toFloat(), Muted());
  if (toolsExpanded_) visual::Panel(g, rightRail_.toFloat(), Muted());
  g.setColour(design::RoleColour(design::Role::Outline).withAlpha(0.45f));
  const auto separator = [&](float x, juce::Rectangle<int> rail) {
    g.drawLine(x, static_cast<float>(rail.getY() + 8), x, static_cast<float>(rail.getBottom() - 8));
  };
  separator(static_cast<float>(leftRail_.getRight() + 6), leftRail_);
  if (toolsExpanded_) separator(static_cast<float>(rightRail_.getX() - 6), rightRail_);
}

// The cache key is the physical pixel size, the scale, the theme and whether the right rail is
// shown, because the rail adds a panel. For example, an 800 by 600 view at scale 2 caches a 1600
// by 1200 image.
void DesignLaunchpad::EnsureHousing(float scale) {
  const ui::SurfaceTheme theme = visual_v2::ThemeStorage();
  const int width = juce::roundToInt(static_cast<float>(getWidth()) * scale);
  const int height = juce::roundToInt(static_cast<float>(getHeight()) * scale);
  if (width <= 0 || height <= 0) return;
  if (housing_.getWidth() == width && housing_.getHeight() == height && housingScale_ == scale &&
      housingTheme_ == theme && housingTools_ == toolsExpanded_)
    return;
  // Opaque: the shell covers every pixel, so drawing it back is a plain copy.
  housing_ = juce::Image(juce::Image::RGB, width, height, true);
  juce::Graphics target(housing_);
  target.addTransform(juce::AffineTransform::scale(scale));
  PaintHousing(target);
  housingScale_ = scale;
  housingTheme_ = theme;
  housingTools_ = toolsExpanded_;
}

// Draws the cached housing scaled back to logical size, then the changing texts: the zoom readout,
// the hint where it fits, and the sources caption on wide views.
void DesignLaunchpad::paint(juce::Graphics& g) {
  const int w = getWidth();
  const float scale =
      std::max(static_cast<float>(g.getInternalContext().getPhysicalPixelScaleFactor()), 1.0f);
  EnsureHousing(scale);
  if (!housing_.isValid()) return;
  g.drawImageTransformed(housing_, juce::AffineTransform::scale(1.0f / scale));

  g.setFont(design::Font(11.0f, false));
  g.setColour(Text());
  g.drawText(ZoomText(), zoomReadout_, juce::Justification::centred, false);
  g.setColour(Muted());
  const int hint = HintWidth(zoomRow_.getWidth(), w);
  if (hint > 0)
    g.drawText(kDesignHint, zoomRow_.withTrimmedLeft(4).withWidth(hint),
               juce::Justification::centredLeft, true);
  if (w > 1050)
    g.drawText(kDesignSourcesCaption, sourceStrip_.withWidth(104), juce::Justification::centred,
               false);
}

}  // namespace vantorel::desktop
