#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

// The vocabulary by which every panel tells the layout system (and the look and feel) what its
// components are: named values in the component's own property set. The layout system asks a
// panel nothing else, so every key is spelled once, here, and read through the helpers below,
// which give the agreed default when a key is absent.
namespace vantorel::desktop {

namespace layout_property {

// Identity.
inline constexpr const char* kControl = "vantorelControl";
inline constexpr const char* kLayoutKey = "vantorelLayoutKey";
inline constexpr const char* kLegacySibling = "layoutLegacySibling";
inline constexpr const char* kControlUnit = "layoutControlUnit";
inline constexpr const char* kControlCaption = "layoutControlCaption";

// Registration and size.
inline constexpr const char* kItem = "layoutItem";
inline constexpr const char* kBox = "layoutBox";
inline constexpr const char* kPalette = "layoutPalette";
inline constexpr const char* kMinWidth = "layoutMinWidth";
inline constexpr const char* kMinHeight = "layoutMinHeight";

// Behaviour in the element layout editor.
inline constexpr const char* kProtected = "layoutProtected";
inline constexpr const char* kFixedInstrumentLayout = "fixedInstrumentLayout";
inline constexpr const char* kManagedGeometry = "layoutManagedGeometry";
inline constexpr const char* kControlContainer = "layoutControlContainer";
inline constexpr const char* kComponent = "layoutComponent";
inline constexpr const char* kNavigation = "layoutNavigation";
inline constexpr const char* kBackgroundOwner = "layoutBackgroundOwner";
inline constexpr const char* kTransparent = "layoutTransparent";
inline constexpr const char* kScrollOwner = "layoutScrollOwner";
// While the layout is edited, plain presses over this component reach its own mouse handlers
// instead of selecting elements: a box board arranges its controls by dragging them.
inline constexpr const char* kArrangesOwnContent = "layoutArrangesOwnContent";

// Captions.
inline constexpr const char* kCaptionBaseHeight = "layoutCaptionBaseHeight";
inline constexpr const char* kCaptionFontHeight = "layoutCaptionFontHeight";

// Source-relative geometry and compositions.
inline constexpr const char* kSourceOriginY = "layoutSourceOriginY";
inline constexpr const char* kSourceBottom = "layoutSourceBottom";
inline constexpr const char* kCompositionGroup = "layoutCompositionGroup";
inline constexpr const char* kCompositionVersion = "layoutCompositionVersion";
inline constexpr const char* kCompositionMembers = "layoutCompositionMembers";
inline constexpr const char* kCompositionFixed = "layoutCompositionFixed";
inline constexpr const char* kCompositionFooter = "layoutCompositionFooter";
inline constexpr const char* kCompositionDefault = "layoutCompositionDefault";

// Read only by the source workbench's own group arrangement.
inline constexpr const char* kSidecar = "layoutSidecar";
inline constexpr const char* kRoleOverride = "layoutRoleOverride";
inline constexpr const char* kPreferredFraction = "layoutPreferredFraction";

// Written and read by the look and feel and the shared controls; listed so that no panel reuses
// the names for something else.
inline constexpr const char* kBaseTooltip = "vantorelBaseTooltip";
inline constexpr const char* kSourceAccent = "vantorelSourceAccent";
inline constexpr const char* kSharedAccent = "vantorelSharedAccent";
inline constexpr const char* kRackKnob = "vantorelRackKnob";
inline constexpr const char* kGraphKnob = "vantorelGraphKnob";
inline constexpr const char* kMorph = "vantorelMorph";
inline constexpr const char* kMorphEndpoint = "vantorelMorphEndpoint";
inline constexpr const char* kMorphPreview = "vantorelMorphPreview";
inline constexpr const char* kRelativeMacro = "relativeMacro";
inline constexpr const char* kDice = "dice";
inline constexpr const char* kModFeedbackAvailable = "modFeedbackAvailable";
inline constexpr const char* kModAssigned = "modAssigned";
inline constexpr const char* kModActive = "modActive";
inline constexpr const char* kModTarget = "modTarget";

// Defaults of the two size keys when a panel sets neither.
inline constexpr int kDefaultMinWidth = 40;
inline constexpr int kDefaultMinHeight = 32;

// Minimum size LinkLayoutControl gives each caption of a control.
inline constexpr int kCaptionMinWidth = 24;
inline constexpr int kCaptionMinHeight = 12;

}  // namespace layout_property

// The element kind that marks a box: a container the musician can place elements in.
inline constexpr int kLayoutBoxKind = 3;

struct LayoutElementSpec {
  int kind = 0;          // kLayoutBoxKind marks a box; any other value an ordinary item
  juce::String name;     // given to the component when not empty
  int minWidth = 0;      // smallest width the editor may shrink the element to, in pixels
  int minHeight = 0;     // smallest height, in pixels
  bool palette = false;  // offered by the editor's add menu
};

// Tags a component as a layout element: its minimum size, palette flag, whether it is a box or
// an item, and (when the element description names one) its name, set through the virtual setName.
void RegisterLayoutElement(juce::Component& component, const LayoutElementSpec& spec);

// Makes the control and each caption one control unit, so that selecting the control selects
// its captions too. The control keeps the unit id it already has; a fresh one is made only the
// first time. Every pointer must point to a live label.
void LinkLayoutControl(juce::Component& control, std::initializer_list<juce::Label*> captions);

// The pooled name of a property key, made once per key. Pooling a name searches the framework's
// whole locked pool of names, and the keys are read and set for every control built and painted.
// Safe from any thread.
const juce::Identifier& LayoutPropertyName(const char* key);

// Readers with the agreed defaults: an absent key reads as false, 0 or the empty text. Flags read
// by boolean conversion, so any non-zero number counts as set.
bool HasLayoutProperty(const juce::Component& component, const char* key);
bool LayoutFlag(const juce::Component& component, const char* key);
int LayoutInt(const juce::Component& component, const char* key, int fallback = 0);
double LayoutDouble(const juce::Component& component, const char* key, double fallback = 0.0);
juce::String LayoutText(const juce::Component& component, const char* key);

// The element's minimum size, with the defaults for panels that set none.
int LayoutMinWidth(const juce::Component& component);
int LayoutMinHeight(const juce::Component& component);

}  // namespace vantorel::desktop
