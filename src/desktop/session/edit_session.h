#pragma once

#include <cstdint>
#include <string>

#include "desktop/design/design_history.h"
#include "desktop/session/hosted_bridge.h"
#include "desktop/session/undo_history.h"
#include "dsp/patch.h"
#include "io/patch_document.h"
#include "plugin/session.h"

namespace vantorel::desktop {

// Undo labels the editing session gives or recognises.
inline constexpr const char* kSoundEditLabel = "Sound edit";
inline constexpr const char* kRandomizeLabel = "Randomize";
inline constexpr const char* kMutateLabel = "Mutate";
inline constexpr const char* kMorphLabel = "Morph A/B";
inline constexpr const char* kStoreALabel = "Store A";
inline constexpr const char* kStoreBLabel = "Store B";
inline constexpr const char* kSwapLabel = "Swap A/B";
inline constexpr const char* kVariationAsALabel = "Set variation as A";
inline constexpr const char* kVariationAsBLabel = "Set variation as B";
// Moving along or rearranging the A/B pair makes no design variation.
inline constexpr const char* kPairLabels[] = {kMorphLabel, kStoreALabel,       kStoreBLabel,
                                              kSwapLabel,  kVariationAsALabel, kVariationAsBLabel};

// Stands between the editor's main window and the processor: turns every edit into a published
// session, commits it through the hosted bridge and takes the host's answer back, pulls what the
// host changed on its own, and decides when an undo step and a design variation are recorded.
// Message thread only.
class EditSession {
 public:
  // Which parts of a presented session the editor should take over.
  struct Presentation {
    bool hostFlags = false;      // apply hostSync and latch
    bool sessionFields = false;  // apply name, tags, morph, view, octave, keyboard; lay out again
    bool viewChanged = false;    // the host's view mode differs from the last one seen
    bool freshDocument = false;  // replaced from outside: cancel pending work, forget the file
  };

  // The main window.
  class Client {
   public:
    virtual ~Client() = default;
    // The whole session as the editor shows it, with the endpoints it was given.
    virtual plugin::Session CaptureSession() const = 0;
    // Identical texts for an unchanged editor.
    virtual std::string CaptureUndoState() const = 0;
    // Puts the editor back into that state and republishes it; may throw.
    virtual void RestoreUndoState(const std::string& state) = 0;
    virtual DesignHistory::Preview DesignPreview(const dsp::Patch& patch) const = 0;
    virtual void PresentSession(const plugin::Session& session, Presentation presentation) = 0;
    // Without a bridge this is how a patch reaches the audio host.
    virtual void PublishStandalone(const dsp::Patch& patch) = 0;
    virtual void DesignHistoryChanged() = 0;
    virtual void UndoHistoryChanged() = 0;
    // Asks for Commit to be called later on the message thread.
    virtual void ScheduleUndoCapture() = 0;
  };

  // Raises a flag for a scope and puts its previous value back, so nested guards unwind right.
  class Suppression {
   public:
    explicit Suppression(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
    ~Suppression() { flag_ = previous_; }
    Suppression(const Suppression&) = delete;
    Suppression& operator=(const Suppression&) = delete;

   private:
    bool& flag_;
    bool previous_;
  };

  EditSession(Client& client, HostedBridge* bridge);
  EditSession(const EditSession&) = delete;
  EditSession& operator=(const EditSession&) = delete;

  // ---- host link and edits ----
  void EnableHost();
  // The road of every edit; false when refused (while a host session is being applied, or when
  // the processor refused the commit, in which case the host's session has been taken over).
  bool Publish(plugin::Session session, bool follow);
  bool CommitAcceptedToHost();
  // Stores editor state (size, view, keyboard, octave, name, tags) without an undo step.
  bool Persist(plugin::Session session);
  void PullHost();
  void ApplyHostedSnapshot(HostedSnapshot&& snapshot, bool accepted);

  // ---- labelled actions and undo ----
  void Begin(std::string label);
  // Closes a begun action. One that requested no capture changed nothing: its label is dropped,
  // so the next edit, which may begin no action of its own, is not named after it.
  void EndAction();
  void Commit();
  void SetPendingLabel(std::string label);
  void ClearPending();
  void BeginPatchLoad();
  void FinishPatchLoad();
  void SavedAs(std::string name);
  void InitializeHistory();
  void StopHistory();
  bool RequestCapture(std::string label);
  // Redo when `redo` is true; returns the label of the step taken, or empty when nothing moved.
  std::string Undo(bool redo);

  // ---- the A/B morph pair ----
  void SetPair(dsp::Patch a, dsp::Patch b);
  void StoreEndpoint(const dsp::Patch& patch, bool b);
  void SwapEndpoints();
  dsp::Patch Morph(float position);
  float PositionPreview(const dsp::Patch& patch);
  void AuditionVariation();
  void RestoreSnapshots(const dsp::Patch& patch, const io::PatchSnapshots& pair);
  void ResetPair(const dsp::Patch& patch);

  // ---- design variations ----
  // The text a design node holds: the session's host state text with the editor's window state
  // (view, size, keyboard) neutralised, so that only the sound decides whether two differ.
  static std::string DesignState(plugin::Session session);
  void RecordDesignVariation(const std::string& label);
  void ResetDesignHistory(const plugin::Session& session, bool renameRoot);
  void ResetDesignHistory();
  void ReconcileDesignHistory();
  void SelectDesign(std::uint64_t id);
  void EditDesignText(std::uint64_t id, std::string text, bool notes);
  void RestoreDesign(std::uint64_t epoch, std::uint64_t id, const std::string* state, bool preview);

 private:
  Client& client;
  HostedBridge* bridge;

 public:
  plugin::Session current;  // what the editor shows and edits; its endpoints are owned here
  plugin::Session host;     // the session of the last hosted snapshot
  std::uint64_t hostCount = 0;
  std::uint64_t hostRevision = 0;
  UndoHistory undo{kUndoMaxEntries, kUndoMaxBytes};
  DesignHistory design{kDesignMaxNodes, kDesignMaxBytes};
  bool historyEnabled = false;
  bool restoring = false;  // no capture, no endpoint following
  bool capturePending = false;
  bool applyingHost = false;  // publishing and persisting are refused
  bool hostEnabled = false;
  bool designCaptureSuppressed = false;  // no design variation, no endpoint following
  bool resetDesignOnCommit = false;
  bool morphPreview = false;  // the sound is an auditioned variation, not the rail's blend
  std::uint64_t designPatchEpoch = 0;
  std::uint64_t patchEpoch = 0;  // patch loads and foreign host sessions
  std::string pendingLabel;
};

}  // namespace vantorel::desktop
