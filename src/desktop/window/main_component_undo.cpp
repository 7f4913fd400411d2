// The undo snapshot of the main window and the patch-file tags that follow undo steps.
#include "desktop/window/main_component_undo.h"

#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/number_text.h"
#include "desktop/window/main_component.h"
#include "desktop/window/main_component_keyboard.h"
#include "io/patch_file.h"
#include "io/patch_tags.h"
#include "plugin/session_text.h"

namespace vantorel::desktop {

namespace {

// Attribute and tag names of the undo snapshot XML; CaptureUndoState writes them and
// RestoreUndoState reads them, so the two must agree.
constexpr const char* kEpochAttribute = "designPatchEpoch";
constexpr const char* kNodeAttribute = "designNode";
constexpr const char* kPreviewAttribute = "morphPreview";
constexpr const char* kFileAttribute = "file";
constexpr const char* kLayoutFileAttribute = "layoutFile";
constexpr const char* kDesignSoundTag = "DesignSound";
constexpr const char* kSoundTag = "Sound";
constexpr const char* kTagFileTag = "TagFile";
constexpr const char* kPathAttribute = "path";
constexpr const char* kTagsAttribute = "tags";
constexpr const char* kUndoTooltipPrefix = "Undo ";
constexpr const char* kUndoTooltipSuffix = " / Cmd-Z (Ctrl-Z)";
constexpr const char* kRedoTooltipPrefix = "Redo ";
constexpr const char* kRedoTooltipSuffix = " / Shift-Cmd-Z (Ctrl-Y)";

// An empty or relative path gives no file; "patches/a" becomes juce::File().
juce::File FileOrNone(const juce::String& path) {
  return path.isEmpty() || !juce::File::isAbsolutePath(path) ? juce::File() : juce::File(path);
}

// The design counters are written as unsigned decimals; the framework's reader takes a signed
// 64-bit number and overflows on the upper half of their range. A counter that is not one such
// number reads as 0, as a missing one does.
std::uint64_t ReadCounter(const juce::XmlElement& root, const char* attribute) {
  return core::ReadWholeNumberAs<std::uint64_t>(root.getStringAttribute(attribute).toStdString())
      .value_or(0);
}

}  // namespace

// Writes into a temporary file beside the target and then renames it over the target. If Write
// throws, the rename never happens and the target keeps its old contents.
void WritePatchFileSafely(const std::filesystem::path& path, const io::PatchDocument& document) {
  juce::TemporaryFile temporary(juce::File(juce::String(path.string())));
  const std::filesystem::path written = temporary.getFile().getFullPathName().toStdString();
  io::PatchFile::Write(written, document);
  std::filesystem::rename(written, path);
}

// Serialises one undo step as single-line XML without a header. It holds the design counters, the
// preview flag and the current design node's state. It also holds the session with its window
// facts fixed, both file paths, one TagFile per edited tag path, and the layout.
std::string MainComponent::CaptureUndoState() const {
  juce::XmlElement root(kUndoRoot);
  // Counters are written as decimal text; ReadCounter reads them back, and an absent or malformed
  // one reads as 0.
  root.setAttribute(kEpochAttribute, juce::String(edit_session_.designPatchEpoch));
  root.setAttribute(kNodeAttribute, juce::String(edit_session_.design.current));
  root.setAttribute(kPreviewAttribute, edit_session_.morphPreview ? "1" : "0");
  // DesignSound is written only when the current node exists; on restore its absence is passed on
  // as a null pointer.
  if (const auto* node = edit_session_.design.Find(edit_session_.design.current))
    root.createNewChildElement(kDesignSoundTag)
        ->addTextElement(juce::String::fromUTF8(node->state.c_str()));
  plugin::Session session = CaptureHostedSession();
  // The window's own size and view are not part of a step: only the sound and its facts are.
  session.view = 0;
  session.width = 1280;
  session.height = 800;
  session.keyboardShown = false;
  root.createNewChildElement(kSoundTag)->addTextElement(
      juce::String::fromUTF8(plugin::SerializeSession(session).c_str()));
  root.setAttribute(kFileAttribute, patch_file_.getFullPathName());
  root.setAttribute(kLayoutFileAttribute, layout_file_.getFullPathName());
  // Every path edited so far is written with its current tags, so a step records the whole tag
  // state, not just the latest change.
  for (const auto& [path, tags] : tag_edits_) {
    auto* file = root.createNewChildElement(kTagFileTag);
    file->setAttribute(kPathAttribute, path);
    file->setAttribute(kTagsAttribute, juce::String::fromUTF8(io::JoinTags(tags).c_str()));
  }
  std::unique_ptr<juce::XmlElement> captured;
  // A layout already captured is used as it is; otherwise a fresh one is made and owned by
  // captured until this function returns.
  juce::XmlElement* layout = captured_layout_;
  if (layout == nullptr) {
    captured = CaptureLayoutState();
    layout = captured.get();
  }
  // The snapshot only borrows the layout element: it is handed back before either is destroyed.
  root.addChildElement(layout);
  const juce::ScopeGuard giveBack{[&] { root.removeChildElement(layout, false); }};
  // The string is made while the layout is still attached; the guard detaches it afterwards.
  return root.toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
}

// Restores a snapshot made by CaptureUndoState. Parsing, the tag-file rewrites and the design
// restore all run before the window's fields change, so a throw from them leaves the sound as it
// was. The sound is published before the layout is applied.
void MainComponent::RestoreUndoState(const std::string& state) {
  const auto root = juce::parseXML(juce::String::fromUTF8(state.c_str()));
  // Unparsable text, a wrong root or a missing Sound child throws; UndoEdit catches this and shows
  // it as a status.
  if (root == nullptr || !root->hasTagName(kUndoRoot) || root->getChildByName(kSoundTag) == nullptr)
    throw std::runtime_error(kInvalidUndoState);
  const plugin::Session session =
      plugin::ParseSession(root->getChildByName(kSoundTag)->getAllSubText().toStdString());
  if (const auto* layout = root->getChildByName("Layout");
      layout != nullptr && layout->hasAttribute(modelling::kModelRecipeAttribute))
    modelling::Recipe::Parse(
        layout->getStringAttribute(modelling::kModelRecipeAttribute).toStdString());
  RestoreTagEdits(*root);

  const std::uint64_t epoch = ReadCounter(*root, kEpochAttribute);
  const std::uint64_t node = ReadCounter(*root, kNodeAttribute);
  std::string designText;
  const auto* design = root->getChildByName(kDesignSoundTag);
  if (design != nullptr) designText = design->getAllSubText().toStdString();
  // A null design text means the snapshot carried no DesignSound element.
  edit_session_.RestoreDesign(epoch, node, design != nullptr ? &designText : nullptr,
                              root->getBoolAttribute(kPreviewAttribute, false));

  // A step without a layout leaves no element adjustments of the later state behind.
  ResetElementLayout();
  ReleaseComputerKeys();
  // Pads of the state being left must not keep sounding, whatever the step turns out to be (a
  // step that crosses a host's session replacement has no label, but restores all the same).
  chord_keyboard_.Stop();
  patch_ = session.patch;
  edit_session_.SetPair(session.a, session.b);
  patch_name_ = juce::String::fromUTF8(session.name.c_str());
  patch_tags_ = session.tags;
  patch_file_ = FileOrNone(root->getStringAttribute(kFileAttribute));
  host_tempo_sync_ = session.hostSync;
  latch_button_.setToggleState(session.latch, juce::dontSendNotification);
  // Without a host bridge, the latch is pushed to the audio side directly.
  if (bridge_ == nullptr) audio_->latch.store(session.latch ? 1 : 0, std::memory_order_release);
  // SetPerformanceOctave clamps the value and releases any keys still held.
  SetPerformanceOctave(session.octave);
  morph_slider_.setValue(session.morph, juce::dontSendNotification);
  patch_name_label_.setText(patch_name_, juce::dontSendNotification);
  preset_box_.setSelectedId(0, juce::dontSendNotification);
  layout_file_ = FileOrNone(root->getStringAttribute(kLayoutFileAttribute));
  // Published only after every field above is set, so the session it captures is the restored one.
  PublishPatch(true);
  if (const auto* layout = root->getChildByName("Layout")) RestoreLayoutState(*layout);
  // The sequencer flag is cleared unless the restored patch is in sequence mode.
  if (patch_.performance.mode != dsp::PerformanceMode::Sequence)
    audio_->sequenceRunning.store(0, std::memory_order_release);
  // The route an open expression edit captured may be gone: the edit ends with the step.
  expression_edit_.Cancel();
  SaveLayoutPreferences();
  resized();
  repaint();
}

// Brings tag files back to the snapshot's tags. For each path ever edited, the target is the
// snapshot's tags, or the original tags if the snapshot lacks that path. The current value is the
// live edit, or the original. Example: a file edited to {a,b} and then undone past that edit gets
// its original tags written back.
void MainComponent::RestoreTagEdits(const juce::XmlElement& root) {
  using Tags = std::vector<std::string>;
  std::map<juce::String, Tags> restored;
  for (const auto* file : root.getChildWithTagNameIterator(kTagFileTag))
    restored[file->getStringAttribute(kPathAttribute)] =
        io::ParseTags(file->getStringAttribute(kTagsAttribute).toStdString());

  // Plan every rewrite before writing any, so a file changed elsewhere stops the step untouched.
  std::vector<io::TagEditChange> plan;
  for (const auto& [path, original] : tag_originals_) {
    const auto r = restored.find(path);
    const Tags& target = r != restored.end() ? r->second : original;
    const auto e = tag_edits_.find(path);
    const Tags& current = e != tag_edits_.end() ? e->second : original;
    if (target == current) continue;
    const std::filesystem::path file = path.toStdString();
    io::PatchDocument before = io::PatchFile::Read(file);
    // The file must still hold what this window last wrote, or the step stops before any file is
    // written.
    if (before.tags != current) throw std::runtime_error(kTagsChangedOutside);
    io::PatchDocument after = before;
    after.tags = target;
    plan.push_back({file, std::move(before), std::move(after)});
  }

  // Writes in plan order. If write i fails, files 0..i-1 are restored in reverse order. Any that
  // cannot be restored are listed in the thrown failure, along with the first cause. tag_edits_
  // changes only after every write succeeded.
  for (std::size_t i = 0; i < plan.size(); ++i) {
    try {
      WritePatchFileSafely(plan[i].path, plan[i].after);
    } catch (...) {
      const std::exception_ptr cause = std::current_exception();
      std::vector<std::filesystem::path> unrecovered;
      // The k-- > 0 form counts down through the earlier writes: for i = 3 it visits 2, 1, 0.
      for (std::size_t k = i; k-- > 0;) {
        try {
          WritePatchFileSafely(plan[k].path, plan[k].before);
        } catch (...) {
          unrecovered.push_back(plan[k].path);
        }
      }
      throw io::TagEditFailure(cause, std::move(unrecovered));
    }
  }
  tag_edits_ = std::move(restored);
  // The browser rescans tags only when at least one file was rewritten.
  if (!plan.empty()) patch_browser_.ScanTags();
}

// try_emplace keeps the first old tags seen for a path, so a later edit of the same file still
// remembers the tags from before any editing. The edit is recorded between BeginUndoAction and
// RequestUndoCapture.
void MainComponent::EditPatchTags(const juce::File& file, const std::vector<std::string>& oldTags,
                                  const std::vector<std::string>& newTags) {
  BeginUndoAction(kEditPatchTagsLabel);
  const juce::String path = file.getFullPathName();
  tag_originals_.try_emplace(path, oldTags);
  tag_edits_[path] = newTags;
  if (file == patch_file_) patch_tags_ = newTags;
  RequestUndoCapture(kEditPatchTagsLabel);
}

// History counts only when it is enabled, non-empty and not busy saving tags. Example: with 3
// entries and cursor 1, both buttons are enabled; undo names entries[1] and redo names entries[2].
// At cursor 0 undo is disabled and its tooltip carries an empty label.
void MainComponent::UpdateUndoButtons() {
  const auto& undo = edit_session_.undo;
  const bool history =
      edit_session_.historyEnabled && !undo.entries.empty() && !patch_browser_.IsSavingTags();
  undo_button_.setEnabled(history && undo.cursor > 0);
  redo_button_.setEnabled(history && undo.cursor + 1 < undo.entries.size());
  const juce::String undoLabel =
      history && undo.cursor > 0 ? juce::String::fromUTF8(undo.entries[undo.cursor].label.c_str())
                                 : juce::String();
  const juce::String redoLabel =
      history && undo.cursor + 1 < undo.entries.size()
          ? juce::String::fromUTF8(undo.entries[undo.cursor + 1].label.c_str())
          : juce::String();
  undo_button_.setTooltip(kUndoTooltipPrefix + undoLabel + kUndoTooltipSuffix);
  redo_button_.setTooltip(kRedoTooltipPrefix + redoLabel + kRedoTooltipSuffix);
}

void MainComponent::UndoEdit(bool redo) {
  // Ignored during a restore, while tags are being saved, or while any mouse button is held.
  if (!edit_session_.historyEnabled || edit_session_.restoring || patch_browser_.IsSavingTags() ||
      juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
    return;
  // A focused text editor gives focus back to the window before the step runs.
  if (InsideTextEditor(juce::Component::getCurrentlyFocusedComponent()) && isShowing())
    grabKeyboardFocus();
  try {
    const std::string label = edit_session_.Undo(redo);
    // An empty label means there was nothing to step over: no status is shown and keyboard focus
    // is left as it is.
    if (label.empty()) return;
    ShowStatus(
        juce::String(redo ? kRedoStatus : kUndoStatus) + juce::String::fromUTF8(label.c_str()),
        kUndoStatusTicks);
  } catch (const std::exception& error) {
    ShowStatus(juce::String(kUndoErrorStatus) + juce::String::fromUTF8(error.what()),
               kUndoStatusTicks);
  }
  RestoreKeyboardFocus();
}

}  // namespace vantorel::desktop
