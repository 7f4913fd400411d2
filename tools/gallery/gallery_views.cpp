/*
 * Holds the gallery's table of views. Each entry pairs a name with a factory that builds the
 * component from a GalleryContext, and with a list of named sizes to render it at. A size given
 * only by its name carries no dimensions, so the component keeps its own size: 1180 x 150 for the
 * chord keyboard, 420 x 190 for the message sample. The look-and-feel sheet sets no size of its
 * own, so its entry spells out all three of its sizes. Some entries end with false and the rest
 * leave that field unset.
 */
#include "tools/gallery/board_gallery_views.h"
#include "tools/gallery/browser_gallery_views.h"
#include "tools/gallery/control_sheets.h"
#include "tools/gallery/design_gallery_views.h"
#include "tools/gallery/element_layout_gallery_views.h"
#include "tools/gallery/gallery.h"
#include "tools/gallery/harmony_gallery_views.h"
#include "tools/gallery/host_gallery_views.h"
#include "tools/gallery/look_and_feel_sheet.h"
#include "tools/gallery/painter_sheets.h"
#include "tools/gallery/window_gallery_views.h"
#include "tools/gallery/workbench_gallery_views.h"
#include "tools/gallery/workspace_gallery_views.h"

namespace vantorel::gallery {

// The editor window runs from 1280 x 800 to 2400 x 1600; views that fill it use those sizes.
const std::vector<GalleryView>& GalleryViews() {
  // The list is built on the first call only, and C++ makes that first initialization of a
  // function-local static thread-safe; later calls reuse it, so the order of views is fixed for
  // the run. The main-window entries reach 2400 x 1600, the top of the window range above, and use
  // 1920 x 1200 as their wide size. The perform workspace stops at 1920 x 1100 and 2400 x 1500. A
  // narrow or small size trims a view's own size: the chord sketchpad sets 980 x 640 and is also
  // rendered at 560 x 640.
  static const std::vector<GalleryView> views = {
      {"look-and-feel",
       MakeLookAndFeelSheet,
       {{"natural", 1180, 760}, {"smallest", 1040, 700}, {"largest", 1600, 1000}}},
      {"message-look", MakeThemedMessageSample, {{"natural"}}, false},
      {"housing-painters",
       MakeHousingPainterSheet,
       {{"natural"}, {"smallest", 640, 420}, {"largest", 1600, 1000}},
       false},
      {"material-painters",
       MakeMaterialPainterSheet,
       {{"natural"}, {"smallest", 720, 420}, {"largest", 1800, 1000}},
       false},
      {"material-geometry",
       MakeMaterialGeometrySheet,
       {{"natural"}, {"smallest", 720, 480}, {"largest", 1800, 1200}},
       false},
      {"morph-painters",
       MakeMorphPainterSheet,
       {{"natural"}, {"smallest", 640, 400}, {"largest", 1600, 940}},
       false},
      {"midi-settings-hosted", MakeMidiPanelHosted, {{"natural"}}, false},
      {"midi-settings-hosted-learning", MakeMidiPanelHostedLearning, {{"natural"}}, false},
      {"midi-settings-devices", MakeMidiPanelDevices, {{"natural"}}, false},
      {"midi-settings-devices-active", MakeMidiPanelDevicesActive, {{"natural"}}, false},
      {"learn-drop-zone", MakeLearnDropZoneIdle, {{"natural"}, {"small", 420, 260}}, false},
      {"learn-drop-zone-hovered", MakeLearnDropZoneHovered, {{"natural"}}, false},
      {"element-layout-editing",
       MakeElementLayoutEditing,
       {{"natural"}, {"smallest", 1040, 700}, {"largest", 2400, 1600}},
       false},
      {"learn-drop-zone-learning",
       MakeLearnDropZoneLearning,
       {{"natural"}, {"small", 420, 260}},
       false},
      {"envelope-control", MakeEnvelopeControlSheet, {{"natural"}, {"smallest", 420, 200}}},
      {"filter-control", MakeFilterControlSheet, {{"natural"}, {"smallest", 420, 175}}},
      {"wave-blend-control", MakeWaveBlendControlSheet, {{"natural"}, {"smallest", 600, 270}}},
      {"character-control", MakeCharacterControlSheet, {{"natural"}, {"smallest", 420, 175}}},
      {"elastic-control", MakeElasticControlSheet, {{"natural"}, {"smallest", 420, 300}}, false},
      {"level-meter", MakeLevelMeterSheet, {{"natural"}}, false},
      {"source-sculpture", MakeSourceSculptureSheet, {{"natural"}, {"smallest", 620, 760}}},
      {"main-window",
       MakeMainWindow,
       {{"natural"}, {"wide", 1920, 1200}, {"largest", 2400, 1600}},
       false},
      {"main-window-inspector",
       MakeMainWindowWithInspector,
       {{"natural"}, {"wide", 1920, 1200}, {"largest", 2400, 1600}},
       false},
      {"workbench-subtractive", MakeWorkbenchSubtractive, {{"natural"}, {"largest", 2400, 1600}}},
      {"workbench-fm", MakeWorkbenchFm, {{"natural"}, {"narrow", 760, 1400}}},
      {"workbench-additive", MakeWorkbenchAdditive, {{"natural"}}},
      {"workbench-wavetable", MakeWorkbenchWavetable, {{"natural"}}},
      {"workbench-folded", MakeWorkbenchFolded, {{"natural"}}},
      {"workbench-folded-subtractive", MakeWorkbenchFoldedSubtractive, {{"natural"}}, false},
      {"workbench-folded-additive", MakeWorkbenchFoldedAdditive, {{"natural"}}, false},
      {"workbench-folded-wavetable", MakeWorkbenchFoldedWavetable, {{"natural"}}, false},
      {"workbench-rack", MakeWorkbenchRack, {{"natural"}, {"narrow", 700, 600}}},
      {"workbench-effects", MakeWorkbenchEffects, {{"natural"}, {"narrow", 680, 1400}}},
      {"patch-browser", MakePatchBrowserTree, {{"natural"}, {"small", 220, 420}}, false},
      {"patch-browser-tagged", MakePatchBrowserTagged, {{"natural"}}, false},
      {"patch-browser-factory", MakePatchBrowserFactory, {{"natural"}, {"tall", 360, 1000}}, false},
      {"modelling-instrument",
       MakeModellingInstrument,
       {{"natural"}, {"narrow", 640, 760}, {"largest", 2400, 1600}},
       false},
      {"modelling-heritage", MakeModellingHeritage, {{"natural"}, {"narrow", 700, 900}}},
      {"panel-actions", MakePanelActionsSheet, {{"natural"}}},
      {"chord-sketchpad", MakeChordSketchpad, {{"natural"}, {"narrow", 560, 640}}, false},
      {"chord-sketchpad-editing",
       MakeChordSketchpadEditing,
       {{"natural"}, {"narrow", 700, 1000}},
       false},
      {"chord-keyboard", MakeChordKeyboard, {{"natural"}, {"narrow", 640, 120}}, false},
      {"rhythm-editor", MakeRhythmEditor, {{"natural"}, {"smallest", 700, 460}}, false},
      {"rhythm-editor-more", MakeRhythmEditorMore, {{"natural"}, {"smallest", 700, 560}}, false},
      {"perform-workspace",
       MakePerformWorkspace,
       {{"natural"}, {"wide", 1920, 1100}, {"largest", 2400, 1500}}},
      {"perform-workspace-your-controls",
       MakePerformWorkspaceYourControls,
       {{"natural"}, {"wide", 1920, 1100}, {"largest", 2400, 1500}}},
      {"perform-workspace-source",
       MakePerformWorkspaceSourceEditor,
       {{"natural"}, {"wide", 1920, 1100}, {"largest", 2400, 1500}}},
      {"perform-workspace-rhythm",
       MakePerformWorkspaceRhythm,
       {{"natural"}, {"wide", 1920, 1100}, {"largest", 2400, 1500}}},
      {"main-window-browser", MakeMainWindowWithBrowser, {{"natural"}, {"largest", 2400, 1600}}, false},
      {"main-window-modelling", MakeMainWindowModelling, {{"natural"}}, false},
      {"main-window-layout-editing",
       MakeMainWindowEditingLayout,
       {{"natural"}, {"largest", 2400, 1600}},
       false},
      {"board-racks-open", MakeBoardRacksOpen, {{"natural"}, {"largest", 2400, 1600}}},
      {"board-racks-closed", MakeBoardRacksClosed, {{"natural"}}},
      {"board-arranging", MakeBoardArranging, {{"natural"}, {"smallest", 1040, 700}}},
      {"board-boxes", MakeBoardBoxes, {{"natural"}, {"smallest", 1040, 700}}},
  };
  // Returns a reference to the static rather than a copy, so every caller reads the same entries,
  // and the reference stays valid until the program ends. Paired names such as chord-sketchpad and
  // chord-sketchpad-editing call one builder with a flag, so each state gets its own entry and its
  // own sizes. The editing sketchpad sets 980 x 900 for itself and is also rendered at 700 x 1000.
  return views;
}

}  // namespace vantorel::gallery
