#include "desktop/session/edit_session.h"

#include <optional>
#include <utility>

#include "dsp/patch_morph.h"
#include "dsp/patch_sanitize.h"
#include "io/patch_file.h"
#include "plugin/session_text.h"

namespace vantorel::desktop {

namespace {

// Design states neutralise the editor's window so that resizing or showing the keyboard never
// makes a new variation.
constexpr std::int32_t kDesignView = 0;
constexpr std::int32_t kDesignWidth = 1280;
constexpr std::int32_t kDesignHeight = 800;

// Two sounds are the same when the patch writer gives the same bytes for them: the record holds
// padding and floats whose bits may differ without the sound differing.
std::string PatchText(const dsp::Patch& patch) {
  io::PatchDocument document;
  document.patch = patch;
  document.name = io::kDefaultPatchName;
  return io::PatchFile::Serialize(document);
}

bool SamePatch(const dsp::Patch& x, const dsp::Patch& y) {
  return PatchText(x) == PatchText(y);
}

// Whether the sound is something other than the blend the rail shows.
bool DiffersFromBlend(const dsp::Patch& patch, const dsp::Patch& a, const dsp::Patch& b,
                      float position) {
  return !SamePatch(patch, dsp::MorphPatches(a, b, position));
}

bool IsPairLabel(const std::string& label) {
  for (const char* pair : kPairLabels)
    if (label == pair) return true;
  return false;
}

}  // namespace

EditSession::EditSession(Client& client, HostedBridge* bridge) : client(client), bridge(bridge) {}

// ---- host link and edits --------------------------------------------------------------------

void EditSession::EnableHost() {
  hostEnabled = true;
}

bool EditSession::Publish(plugin::Session session, bool follow) {
  if (applyingHost) return false;
  current = std::move(session);
  dsp::SanitizePatch(current.patch);

  // An edit made while the rail sits exactly on an endpoint is an edit of that endpoint.
  if (follow && historyEnabled && !morphPreview && !restoring && !designCaptureSuppressed) {
    if (current.morph == 0.0f)
      current.a = current.patch;
    else if (current.morph == 1.0f)
      current.b = current.patch;
  }

  if (bridge == nullptr) {
    client.PublishStandalone(current.patch);
    client.PresentSession(current, {});
  } else if (!hostEnabled) {
    client.PresentSession(current, {});
  } else if (!CommitAcceptedToHost()) {
    // The host's session has been taken over instead; there is no edit of ours to undo.
    return false;
  }

  RequestCapture(kSoundEditLabel);
  return true;
}

bool EditSession::CommitAcceptedToHost() {
  if (bridge == nullptr) return false;
  const CommitResult result = bridge->CommitHostedSession(current, host, hostCount);
  HostedSnapshot snapshot = bridge->GetHostedSnapshot();
  // A count that moved again between the commit and the snapshot means another replacement
  // slipped in; what the editor shows must then be the host's, not ours.
  const bool accepted = result.accepted && result.count == snapshot.count;
  ApplyHostedSnapshot(std::move(snapshot), accepted);
  return accepted;
}

bool EditSession::Persist(plugin::Session session) {
  if (applyingHost) return false;
  current = std::move(session);
  if (bridge != nullptr && hostEnabled) return CommitAcceptedToHost();
  return true;
}

void EditSession::PullHost() {
  if (bridge != nullptr && hostEnabled) ApplyHostedSnapshot(bridge->GetHostedSnapshot(), false);
}

void EditSession::ApplyHostedSnapshot(HostedSnapshot&& snapshot, bool accepted) {
  const std::uint64_t oldCount = hostCount;
  const std::int32_t oldView = host.view;
  const std::int32_t newView = snapshot.session.view;
  const Suppression applying(applyingHost);

  host = std::move(snapshot.session);
  hostCount = snapshot.count;
  hostRevision = snapshot.revision;

  // The sound and the two performance flags always follow the processor, which carries the
  // host's automation; a new session count brings the whole session along.
  const bool countChanged = hostCount != oldCount;
  if (countChanged) {
    current = host;
    if (!accepted) morphPreview = DiffersFromBlend(host.patch, host.a, host.b, host.morph);
  } else {
    static_cast<plugin::Configuration&>(current) = static_cast<const plugin::Configuration&>(host);
  }
  dsp::SanitizePatch(current.patch);

  Presentation presentation;
  presentation.hostFlags = true;
  presentation.sessionFields = countChanged;
  presentation.viewChanged = oldView != newView;
  presentation.freshDocument = countChanged && !accepted;
  client.PresentSession(current, presentation);

  if (!accepted && historyEnabled && countChanged) {
    // A session from outside (a restored host project): both histories start over there.
    ClearPending();
    ++patchEpoch;
    designPatchEpoch = patchEpoch;
    resetDesignOnCommit = false;
    ResetDesignHistory();
    undo.Reset(client.CaptureUndoState());
    client.UndoHistoryChanged();
  }
}

// ---- labelled actions and undo --------------------------------------------------------------

void EditSession::Begin(std::string label) {
  if (!historyEnabled || restoring) return;
  Commit();  // the edit before becomes a step of its own
  pendingLabel = std::move(label);
}

void EditSession::EndAction() {
  if (!capturePending) pendingLabel.clear();
}

void EditSession::Commit() {
  if (!historyEnabled || !capturePending || restoring) return;
  current = client.CaptureSession();
  std::string label = pendingLabel.empty() ? std::string(kSoundEditLabel) : pendingLabel;
  capturePending = false;
  if (resetDesignOnCommit) {
    resetDesignOnCommit = false;
    ResetDesignHistory();
  } else if (!designCaptureSuppressed) {
    RecordDesignVariation(label);
  }
  undo.Commit(client.CaptureUndoState(), std::move(label));
  pendingLabel.clear();
  client.UndoHistoryChanged();
}

void EditSession::SetPendingLabel(std::string label) {
  pendingLabel = std::move(label);
}

void EditSession::ClearPending() {
  capturePending = false;
  pendingLabel.clear();
}

void EditSession::BeginPatchLoad() {
  ++patchEpoch;
  designPatchEpoch = patchEpoch;
}

void EditSession::FinishPatchLoad() {
  resetDesignOnCommit = true;
  ResetDesignHistory();
}

void EditSession::SavedAs(std::string name) {
  current.name = std::move(name);
}

void EditSession::InitializeHistory() {
  current = client.CaptureSession();
  ResetDesignHistory(current, false);
  undo.Reset(client.CaptureUndoState());
  historyEnabled = true;
  client.UndoHistoryChanged();
}

void EditSession::StopHistory() {
  historyEnabled = false;
}

bool EditSession::RequestCapture(std::string label) {
  if (!historyEnabled || restoring || applyingHost) return false;
  capturePending = true;
  if (pendingLabel.empty()) pendingLabel = std::move(label);
  client.ScheduleUndoCapture();
  return true;
}

std::string EditSession::Undo(bool redo) {
  if (!historyEnabled || restoring) return {};
  Commit();  // a pending change becomes its own step, so undo takes back exactly that change
  if (bridge != nullptr && bridge->HostedRevision() != hostRevision) PullHost();

  const std::size_t count = undo.entries.size();
  if (count == 0 || (!redo && undo.cursor == 0) || (redo && undo.cursor + 1 >= count)) return {};

  std::string label = redo ? undo.entries[undo.cursor + 1].label : undo.entries[undo.cursor].label;
  const std::uint64_t epoch = patchEpoch;
  const bool wasRestoring = restoring;
  restoring = true;
  if (redo)
    ++undo.cursor;
  else
    --undo.cursor;
  try {
    // A copy: a restore that runs into a foreign host session resets the history under it.
    const std::string state = undo.entries[undo.cursor].state;
    client.RestoreUndoState(state);
  } catch (...) {
    if (redo) {
      if (undo.cursor > 0) --undo.cursor;
    } else if (undo.cursor + 1 < undo.entries.size()) {
      ++undo.cursor;
    }
    restoring = wasRestoring;
    ClearPending();
    client.UndoHistoryChanged();
    throw;
  }
  restoring = wasRestoring;

  if (patchEpoch != epoch) {
    undo.Reset(client.CaptureUndoState());
    client.UndoHistoryChanged();
    return {};
  }
  ReconcileDesignHistory();
  ClearPending();
  client.UndoHistoryChanged();
  return label;
}

// ---- the A/B morph pair ---------------------------------------------------------------------

void EditSession::SetPair(dsp::Patch a, dsp::Patch b) {
  current.a = std::move(a);
  current.b = std::move(b);
}

void EditSession::StoreEndpoint(const dsp::Patch& patch, bool b) {
  morphPreview = false;
  (b ? current.b : current.a) = patch;
  current.patch = b ? current.b : current.a;
  current.morph = b ? 1.0f : 0.0f;
}

void EditSession::SwapEndpoints() {
  std::swap(current.a, current.b);
  current.morph = 1.0f - current.morph;
}

dsp::Patch EditSession::Morph(float position) {
  morphPreview = false;
  current.morph = position;
  current.patch = dsp::MorphPatches(current.a, current.b, position);
  return current.patch;
}

float EditSession::PositionPreview(const dsp::Patch& patch) {
  const bool isA = SamePatch(patch, current.a);
  const bool isB = !isA && SamePatch(patch, current.b);
  morphPreview = !isA && !isB;
  current.patch = patch;
  current.morph = isA ? 0.0f : isB ? 1.0f : 0.5f;
  return current.morph;
}

void EditSession::AuditionVariation() {
  morphPreview = true;
}

void EditSession::RestoreSnapshots(const dsp::Patch& patch, const io::PatchSnapshots& pair) {
  const dsp::Patch sound = patch;  // the caller may hand in one of the endpoints being replaced
  current.a = pair.a;
  current.b = pair.b;
  current.morph = pair.position;
  morphPreview = DiffersFromBlend(sound, current.a, current.b, current.morph);
  current.patch = sound;
}

void EditSession::ResetPair(const dsp::Patch& patch) {
  current.patch = patch;
  current.a = current.patch;
  current.b = current.patch;
  current.morph = 0.0f;
  morphPreview = false;
}

// ---- design variations ----------------------------------------------------------------------

std::string EditSession::DesignState(plugin::Session session) {
  session.view = kDesignView;
  session.width = kDesignWidth;
  session.height = kDesignHeight;
  session.keyboardShown = false;
  return plugin::SerializeSession(session);
}

void EditSession::RecordDesignVariation(const std::string& label) {
  if (!historyEnabled || designCaptureSuppressed) return;
  if (IsPairLabel(label)) return;
  DesignHistory::Preview preview = client.DesignPreview(current.patch);
  std::string state = DesignState(current);
  bool changed = false;
  if (label == kRandomizeLabel || label == kMutateLabel) {
    // A randomisation always opens a branch; a mutation continues the current one.
    changed = design.Append(std::move(state), label, std::move(preview), label == kRandomizeLabel);
  } else {
    changed = design.UpdateCurrent(std::move(state), std::move(preview));
  }
  if (changed) client.DesignHistoryChanged();
}

void EditSession::ResetDesignHistory(const plugin::Session& session, bool renameRoot) {
  std::string state = DesignState(session);
  DesignHistory::Preview preview = client.DesignPreview(session.patch);
  design.Reset(std::move(state), std::move(preview));
  if (renameRoot)
    design.Rename(design.current,
                  session.name.empty() ? std::string(kDesignRootLabel) : session.name);
  client.DesignHistoryChanged();
}

void EditSession::ResetDesignHistory() {
  ResetDesignHistory(client.CaptureSession(), true);
}

void EditSession::ReconcileDesignHistory() {
  if (resetDesignOnCommit) {
    resetDesignOnCommit = false;
    ResetDesignHistory();
  } else {
    client.DesignHistoryChanged();
  }
}

void EditSession::SelectDesign(std::uint64_t id) {
  if (design.Find(id) != nullptr) design.current = id;
}

void EditSession::EditDesignText(std::uint64_t id, std::string text, bool notes) {
  if (notes) {
    if (DesignHistory::Node* node = design.Find(id)) node->notes = std::move(text);
  } else {
    design.Rename(id, std::move(text));
  }
  client.DesignHistoryChanged();
}

void EditSession::RestoreDesign(std::uint64_t epoch, std::uint64_t id, const std::string* state,
                                bool preview) {
  // Everything that can fail happens before anything changes.
  std::optional<DesignHistory::Preview> statePreview;
  if (state != nullptr && epoch == designPatchEpoch)
    statePreview = client.DesignPreview(plugin::ParseSession(*state).patch);

  const std::uint64_t previous = designPatchEpoch;
  designPatchEpoch = epoch;
  resetDesignOnCommit = previous != epoch;
  if (previous == epoch) {
    // A node pruned since the snapshot was taken leaves the current node current; it still takes
    // the snapshot's sound.
    SelectDesign(id);
    if (statePreview) design.UpdateCurrent(*state, std::move(*statePreview));
  }
  morphPreview = preview;
}

}  // namespace vantorel::desktop
