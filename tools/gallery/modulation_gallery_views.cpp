/*
 * Builds gallery instances of the modulation matrix, the expression window and the relative macro
 * editor, each pushed into a busy state. ModulationGalleryPatch copies the gallery sound, resets
 * every modulation route and fills slots 0 to 6 with a fixed spread. The matrix and expression
 * window builders both start from that patch and give the view a synthetic ControlFeedback from
 * GalleryFeedback. They then reach further states by calling the views' own onClick handlers, as a
 * click would. The public Make functions differ only in size and in which of those states are
 * switched on.
 */
#include "tools/gallery/modulation_gallery_views.h"

#include <cstring>
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/modulation/expression_window.h"
#include "desktop/modulation/modulation_matrix.h"
#include "desktop/modulation/relative_macro_editor.h"
#include "dsp/control_access.h"
#include "dsp/expression.h"

namespace vantorel::gallery {

namespace {

// Only enabled, source, destination and depth are set, so every other route field keeps the
// ModRoute default until the caller overrides it.
dsp::ModRoute GalleryRoute(int target, dsp::ModSourceKind source, float depth) {
  dsp::ModRoute route;
  route.enabled = true;
  route.source = source;
  route.destination = static_cast<dsp::ControlId>(target);
  route.depth = depth;
  return route;
}

// Each value is read straight from the patch, and live starts equal to it. Each enabled route then
// scales its destination by 1 + 0.2 × depth, and the factors compound. For control 9 in the
// gallery patch this gives value × 1.09 × 0.94 × 1.2; the disabled route 5 is skipped.
dsp::ControlFeedback GalleryFeedback(const dsp::Patch& patch) {
  dsp::ControlFeedback feedback;
  for (std::size_t c = 0; c < dsp::kControlCount; ++c) {
    feedback.values[c] = dsp::ReadControl(patch, static_cast<dsp::ControlId>(c));
    feedback.live[c] = feedback.values[c];
  }
  // Destinations at or past kControlCount are ignored, so a stray route id never indexes past the
  // live array.
  for (const dsp::ModRoute& route : patch.mod.route)
    if (route.enabled && route.destination < dsp::kControlCount)
      feedback.live[route.destination] *= 1.0f + 0.2f * route.depth;
  // A fixed note and a sounding voice, so views that read these show a playing voice.
  feedback.note = 60;
  feedback.voice_sounding = true;
  return feedback;
}

std::unique_ptr<juce::Component> Matrix(const GalleryContext& context, bool compact, int width,
                                        int height, bool details) {
  auto matrix = std::make_unique<desktop::ModulationMatrix>();
  matrix->setLookAndFeel(&desktop::SharedLookAndFeel());
  matrix->setSize(width, height);
  const dsp::Patch patch = ModulationGalleryPatch(context.patch);
  matrix->SetCompact(compact);
  matrix->SetPatch(patch);
  const dsp::ControlFeedback feedback = GalleryFeedback(patch);
  matrix->SetFeedback(&feedback);
  // Guarded against an empty list so the modulo never divides by zero. With two or more rows, 1 %
  // size picks the second row; with one row it falls back to the first.
  if (!matrix->Rows().empty()) matrix->SelectRoute(matrix->Rows()[1 % matrix->Rows().size()]);
  if (details) matrix->DetailsButton().onClick();
  matrix->RefreshRouteState();
  return matrix;
}

}  // namespace

dsp::Patch ModulationGalleryPatch(const dsp::Patch& sound) {
  dsp::Patch patch = sound;
  // Every slot is reset first, so routes the gallery sound already carries never mix with the
  // seeded ones.
  for (auto& route : patch.mod.route) route = dsp::ModRoute{};
  patch.mod.route[0] = GalleryRoute(9, dsp::ModSourceKind::Envelope, 0.45f);
  patch.mod.route[1] = GalleryRoute(9, dsp::ModSourceKind::Lfo1, -0.3f);
  patch.mod.route[2] = GalleryRoute(10, dsp::ModSourceKind::Velocity, 0.6f);
  patch.mod.route[3] = GalleryRoute(0, dsp::ModSourceKind::MidiCc, 0.25f);
  // The CC number is set after GalleryRoute, which leaves it at the ModRoute default.
  patch.mod.route[3].cc = 74;
  patch.mod.route[4] = GalleryRoute(14, dsp::ModSourceKind::Random, 0.08f);
  patch.mod.route[4].random_locked = true;
  patch.mod.route[5] = GalleryRoute(11, dsp::ModSourceKind::Lfo2, 0.5f);
  // Unlike the other slots, this one is both disabled and bypassed, so GalleryFeedback leaves
  // control 11 unscaled.
  patch.mod.route[5].enabled = false;
  patch.mod.route[5].bypassed = true;
  patch.mod.route[6] = GalleryRoute(9, dsp::ModSourceKind::Expression, 1.0f);
  patch.mod.route[6].mode = dsp::ModMode::Transform;
  patch.mod.route[6].expression = dsp::CompileExpression("ENV(0.2,0.2,0.6,0.2,2s,rampDown(1))");
  return patch;
}

std::unique_ptr<juce::Component> MakeModulationMatrix(const GalleryContext& context) {
  return Matrix(context, false, 900, 620, false);
}

std::unique_ptr<juce::Component> MakeModulationMatrixFull(const GalleryContext& context) {
  return Matrix(context, false, 700, 760, true);
}

std::unique_ptr<juce::Component> MakeModulationMatrixCompact(const GalleryContext& context) {
  return Matrix(context, true, 360, 170, true);
}

std::unique_ptr<juce::Component> ExpressionWindowWith(const GalleryContext& context, bool builder,
                                                      bool details) {
  auto window = std::make_unique<desktop::ExpressionWindow>();
  window->setLookAndFeel(&desktop::SharedLookAndFeel());
  window->setSize(760, 940);
  const dsp::Patch patch = ModulationGalleryPatch(context.patch);
  // Opens on control 9 and passes the expression route in slot 6 together with its slot index.
  window->Open(patch, static_cast<dsp::ControlId>(9), &patch.mod.route[6], 6);
  // The draft text differs from the compiled route expression. Passing false sends no change
  // message, so Refresh is called by hand next.
  window->Draft().setText(
      "LOOP(ENV(0.2,0.2,0.6,0.2,bars(1),(rampDown(1))+oscillate(0.3,beats(1))))", false);
  window->Refresh();
  const dsp::ControlFeedback feedback = GalleryFeedback(patch);
  window->SetFeedback(&feedback);
  // Samples the preview at 0.35 of its span, after the feedback is in place.
  window->RefreshPreviewAt(0.35f);
  if (builder) window->BuilderToggle().onClick();
  if (details) window->DetailsToggle().onClick();
  return window;
}

std::unique_ptr<juce::Component> MakeExpressionWindow(const GalleryContext& context) {
  return ExpressionWindowWith(context, false, true);
}

std::unique_ptr<juce::Component> MakeExpressionWindowBuilder(const GalleryContext& context) {
  return ExpressionWindowWith(context, true, false);
}

std::unique_ptr<juce::Component> MacroEditor(const GalleryContext& context, int targets,
                                             bool details) {
  // targets indexes macro.target without a bounds check, so callers keep it to the array's size;
  // here they pass 4 or 8.
  dsp::RelativeMacro macro;
  macro.present = true;
  std::strcpy(macro.name, "BRIGHT ATTACK");
  const int ids[] = {9, 10, 14, 16, 0, 11, 12, 13};
  // Control ids cycle through the eight in ids. Even slots scale and odd slots offset, and slots
  // with i % 3 == 1 get depth -0.5 while the rest get 1.25. For example, i = 1 gives control 10,
  // offset, -0.5, and i = 4 gives control 0, scale, -0.5.
  for (int i = 0; i < targets; ++i) {
    dsp::RelativeTarget& t = macro.target[static_cast<std::size_t>(i)];
    t.control = static_cast<dsp::ControlId>(ids[i % 8]);
    t.mode = i % 2 == 0 ? dsp::RelativeMode::scale : dsp::RelativeMode::offset;
    t.depth = i % 3 == 1 ? -0.5f : 1.25f;
  }
  // The third argument is true only for the eight-target form.
  auto editor =
      std::make_unique<desktop::RelativeMacroEditor>(context.patch, macro, targets > 4, nullptr);
  editor->setLookAndFeel(&desktop::SharedLookAndFeel());
  if (details) editor->DetailsButton().onClick();
  return editor;
}

std::unique_ptr<juce::Component> MakeRelativeMacroEditor(const GalleryContext& context) {
  return MacroEditor(context, 4, false);
}

std::unique_ptr<juce::Component> MakeRelativeMacroEditorDetails(const GalleryContext& context) {
  return MacroEditor(context, 8, true);
}

}  // namespace vantorel::gallery
