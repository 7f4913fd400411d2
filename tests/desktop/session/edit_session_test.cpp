/*
 * Tests the object that stands between the editor window and the processor: it sanitises and
 * publishes each edited session, commits it to the hosted processor under an expected session
 * count, pulls host changes back, and keeps three histories — the undo steps, the A/B morph pair
 * with its rail position, and a tree of design variations. FakeWindow plays the client side and
 * FakeProcessor the bridge side; both log what they are asked, so each test reads the order of
 * calls and each presentation's flags. Start links window and session, turns the host link on and
 * takes the first history entries. KnobEditRoad repeats the key paths against the real processor.
 */
#include "desktop/session/edit_session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dsp/patch_morph.h"
#include "plugin/plugin_processor.h"
#include "plugin/session_text.h"

// The framework's entry point, defined with the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace vantorel::desktop {
namespace {

// The message the fake restore throws and the failure test matches, so the test can tell the same
// error reached the caller.
inline constexpr const char* kInvalidUndoState = "Invalid undo state";

// Stands in for the main window: shows what it is presented, captures and restores its state the
// way the window does (design position first, then the pair, then a publish), and logs calls.
class FakeWindow : public EditSession::Client {
 public:
  // Must point at the session before anything captures, since CaptureSession and CaptureUndoState
  // read from it; Start and the road fixture set it right after construction.
  EditSession* edit = nullptr;
  // The session last presented or restored; captures start from it, so tests change what the
  // window "shows" by writing here.
  plugin::Session shown;
  std::vector<std::string> log;
  std::vector<EditSession::Presentation> presentations;
  // Counters of client calls; ClearLog zeroes them, so each check counts only the calls made after
  // the test's own setup.
  int scheduled = 0;
  int undoChanged = 0;
  int designChanged = 0;
  int restores = 0;
  // When set, RestoreUndoState throws before it touches the session, the design history or the
  // shown state.
  bool failRestore = false;
  std::function<void()> onPresent;  // runs inside PresentSession
  std::function<void()> onRestore;  // runs inside RestoreUndoState before publishing

  // Clears the logs and counters only; shown, failRestore and both hooks stay as they are.
  void ClearLog() {
    log.clear();
    presentations.clear();
    scheduled = undoChanged = designChanged = restores = 0;
  }

  // The pair is taken from the session being edited rather than from shown, so a publish built
  // from a capture never changes the endpoints by itself.
  plugin::Session CaptureSession() const override {
    plugin::Session session = shown;
    session.a = edit->current.a;
    session.b = edit->current.b;
    return session;
  }

  // The state is one head line with the design epoch, the current design node and the audition
  // flag, then the session text. Window-only fields are set to fixed values, so two steps that
  // differ only in layout store the same session part.
  std::string CaptureUndoState() const override {
    plugin::Session session = CaptureSession();
    session.view = 0;
    session.width = 1280;
    session.height = 800;
    session.keyboardShown = false;
    std::ostringstream out;
    out << edit->designPatchEpoch << ' ' << edit->design.current << ' ' << edit->morphPreview
        << '\n'
        << plugin::SerializeSession(session);
    return out.str();
  }

  // Puts a step back in the order the window uses: the design position first, then the pair, then
  // a publish with follow on. The restore counter and log entry come before the failure check, so
  // a failed restore is still counted.
  void RestoreUndoState(const std::string& state) override {
    ++restores;
    log.push_back("RestoreUndoState");
    if (failRestore) throw std::runtime_error(kInvalidUndoState);
    const std::size_t newline = state.find('\n');
    std::istringstream head(state.substr(0, newline));
    std::uint64_t epoch = 0;
    std::uint64_t node = 0;
    bool preview = false;
    // The three numbers are read in the order CaptureUndoState wrote them.
    head >> epoch >> node >> preview;
    const plugin::Session session = plugin::ParseSession(state.substr(newline + 1));
    edit->RestoreDesign(epoch, node, nullptr, preview);
    edit->SetPair(session.a, session.b);
    shown = session;
    // Copies the state before the hook and the publish, so the check after them can see whether
    // the text handed in was changed meanwhile.
    const std::string handedIn = state;
    if (onRestore) onRestore();
    edit->Publish(CaptureSession(), true);
    // The window goes on reading the text after publishing (its layout part); a publish that
    // restarts the history must not have taken the text away from under it.
    EXPECT_EQ(state, handedIn);
  }

  // Puts the architecture and the gain into the preview, so tests can tell which sound a design
  // node holds from preview.wave[0].
  DesignHistory::Preview DesignPreview(const dsp::Patch& patch) const override {
    DesignHistory::Preview preview;
    preview.source = static_cast<std::uint32_t>(patch.architecture);
    preview.wave[0] = patch.gain;
    return preview;
  }

  // Adopts the presented session as shown and records its flags; onPresent lets a test call back
  // into the session while a presentation is still running.
  void PresentSession(const plugin::Session& session,
                      EditSession::Presentation presentation) override {
    log.push_back("PresentSession");
    presentations.push_back(presentation);
    shown = session;
    if (onPresent) onPresent();
  }

  // Called only for the bridgeless path; logged so its order against PresentSession can be
  // checked.
  void PublishStandalone(const dsp::Patch&) override { log.push_back("PublishStandalone"); }
  void DesignHistoryChanged() override {
    log.push_back("DesignHistoryChanged");
    ++designChanged;
  }
  void UndoHistoryChanged() override {
    log.push_back("UndoHistoryChanged");
    ++undoChanged;
  }
  void ScheduleUndoCapture() override {
    log.push_back("ScheduleUndoCapture");
    ++scheduled;
  }
};

// The processor's side of the bridge, reduced to its counting rules: a commit is accepted only
// with the current session count; a host state restore bumps the count; automation bumps only the
// revision.
class FakeProcessor : public HostedBridge {
 public:
  plugin::Session session;
  // The session count starts at 1; commits are accepted only when the editor hands in the current
  // value.
  std::uint64_t count = 1;
  std::uint64_t revision = 1;
  int commits = 0;
  std::function<void()> afterCommit;  // another replacement slipping in after a commit

  HostedSnapshot GetHostedSnapshot() const override { return {session, count, revision}; }
  std::uint64_t HostedRevision() const override { return revision; }
  // A refusal returns a default result and changes nothing. An accepted commit bumps both counters
  // and returns the new count; afterCommit runs after that result is fixed. Example: count 1,
  // commit with 1 gives count 2 and result {2, true}; a restore in afterCommit moves count to 3,
  // so the editor's next snapshot no longer matches what it was told.
  CommitResult CommitHostedSession(const plugin::Session& next, const plugin::Session&,
                                   std::uint64_t expected) override {
    ++commits;
    if (expected != count) return {};
    session = next;
    ++count;
    ++revision;
    const CommitResult result{count, true};
    if (afterCommit) afterCommit();
    return result;
  }
  void BeginUiGesture() override {}
  void EndUiGesture() override {}

  // A host project restore: bumps the count, so a commit the editor expected under the old count
  // is refused.
  void RestoreState(plugin::Session restored) {
    session = std::move(restored);
    ++count;
    ++revision;
  }
  // Automation: bumps only the revision, so the editor can pull the new sound without treating it
  // as a foreign session.
  void Automate(float gain) {
    session.patch.gain = gain;
    ++revision;
  }
};

// Compares patches by their text inside an otherwise default session.
std::string SoundText(const dsp::Patch& patch) {
  plugin::Session session;
  session.patch = patch;
  return plugin::SerializeSession(session);
}

dsp::Patch PatchWithGain(float gain) {
  dsp::Patch patch;
  patch.gain = gain;
  return patch;
}

// A session as a host project would bring it back.
plugin::Session StoredSession(const char* name, float gain, float aGain, float bGain, float morph) {
  // Builds a session with its own sound, pair and rail position, for the host to bring in through
  // RestoreState.
  plugin::Session session;
  session.name = name;
  session.patch.gain = gain;
  session.a = PatchWithGain(aGain);
  session.b = PatchWithGain(bGain);
  session.morph = morph;
  return session;
}

class EditSessionTest : public ::testing::Test {
 protected:
  // Starts the editing session the way the main window does: host link, first sound, history.
  void Start(HostedBridge* bridge, bool history = true) {
    // The order matters: the window must point at the session before anything captures, and the
    // host link must be on before PullHost. Without a bridge, the first sound comes from the
    // window's capture, published with follow off. InitializeHistory takes the first undo entry
    // (Count 1) and the design root; ClearLog hides all of this from the test.
    edit = std::make_unique<EditSession>(window, bridge);
    window.edit = edit.get();
    edit->EnableHost();
    if (bridge != nullptr)
      edit->PullHost();
    else
      edit->Publish(window.CaptureSession(), false);
    if (history) edit->InitializeHistory();
    window.ClearLog();
  }

  // One knob edit through the window: change the gain of the shown sound and publish it.
  bool EditGain(float gain) {
    plugin::Session session = window.CaptureSession();
    session.patch.gain = gain;
    // Follow is on, as for a knob edit, so an edit at a rail end also writes into that endpoint.
    return edit->Publish(std::move(session), true);
  }

  // An edit and the capture the window schedules for it.
  void EditAndCommit(float gain) {
    ASSERT_TRUE(EditGain(gain));
    // Commit records the pending capture as an undo step, under "Sound edit" unless an action
    // label is running.
    edit->Commit();
  }

  FakeWindow window;
  FakeProcessor processor;
  std::unique_ptr<EditSession> edit;
};

// ---- publishing and the host link -------------------------------------------------------------

TEST_F(EditSessionTest, AnEditAtARailEndGoesIntoThatEndpoint) {
  struct Case {
    const char* name;
    float morph;
    bool follow;
    bool preview;
    bool suppressed;
    bool stopped;
    bool aFollows;
    bool bFollows;
  };
  // The sound follows into an endpoint only when follow is on, the rail is exactly at 0 or 1, no
  // variation is being auditioned, design capture is not suppressed and history is running: 0.999
  // is already between.
  const Case cases[] = {
      {"rail at A", 0.0f, true, false, false, false, true, false},
      {"rail at B", 1.0f, true, false, false, false, false, true},
      {"rail between", 0.5f, true, false, false, false, false, false},
      {"almost at B", 0.999f, true, false, false, false, false, false},
      {"auditioned variation", 0.0f, true, true, false, false, false, false},
      {"recalling a variation", 1.0f, true, false, true, false, false, false},
      {"patch load", 0.0f, false, false, false, false, false, false},
      {"history stopped", 0.0f, true, false, false, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start(nullptr);
    edit->SetPair(PatchWithGain(0.1f), PatchWithGain(0.9f));
    edit->morphPreview = c.preview;
    edit->designCaptureSuppressed = c.suppressed;
    if (c.stopped) edit->StopHistory();
    // CaptureSession brings the pair 0.1/0.9 just set; only the rail and the sound change.
    plugin::Session session = window.CaptureSession();
    session.morph = c.morph;
    session.patch.gain = 0.5f;
    ASSERT_TRUE(edit->Publish(std::move(session), c.follow));
    EXPECT_EQ(edit->current.a.gain, c.aFollows ? 0.5f : 0.1f);
    EXPECT_EQ(edit->current.b.gain, c.bFollows ? 0.5f : 0.9f);
    EXPECT_EQ(edit->current.patch.gain, 0.5f);
  }
}

TEST_F(EditSessionTest, PublishingSanitisesTheSound) {
  Start(nullptr);
  plugin::Session session = window.CaptureSession();
  session.patch.architecture = dsp::Architecture::Retired;
  // Retired is replaced by Hybrid, and because the rail is at 0 and follow is on, endpoint A
  // receives the sanitised sound too.
  ASSERT_TRUE(edit->Publish(std::move(session), true));
  EXPECT_EQ(edit->current.patch.architecture, dsp::Architecture::Hybrid);
  EXPECT_EQ(edit->current.a.architecture, dsp::Architecture::Hybrid);  // the endpoint at 0
}

TEST_F(EditSessionTest, WithoutABridgeTheSoundGoesToTheAudioHostBeforeItIsShown) {
  Start(nullptr);
  // Without a bridge the audio host gets the sound before the window shows it, and a capture is
  // scheduled after both; the presentation carries none of the host-related flags.
  ASSERT_TRUE(EditGain(0.4f));
  ASSERT_GE(window.log.size(), 3u);
  EXPECT_EQ(window.log[0], "PublishStandalone");
  EXPECT_EQ(window.log[1], "PresentSession");
  EXPECT_EQ(window.log[2], "ScheduleUndoCapture");
  const auto& shown = window.presentations.at(0);
  EXPECT_FALSE(shown.hostFlags || shown.sessionFields || shown.viewChanged || shown.freshDocument);
  EXPECT_TRUE(edit->capturePending);
  EXPECT_EQ(edit->pendingLabel, "Sound edit");
}

TEST_F(EditSessionTest, BeforeTheHostLinkIsOnNothingReachesTheProcessor) {
  // The session is built without EnableHost, PullHost or InitializeHistory.
  edit = std::make_unique<EditSession>(window, &processor);
  window.edit = edit.get();
  ASSERT_TRUE(EditGain(0.4f));
  EXPECT_EQ(processor.commits, 0);
  // With no history, no capture is scheduled either.
  EXPECT_EQ(window.log, (std::vector<std::string>{"PresentSession"}));  // no history yet
  EXPECT_EQ(processor.session.patch.gain, dsp::Patch{}.gain);
}

TEST_F(EditSessionTest, AnAcceptedCommitShowsTheSessionAndLeavesTheHistoriesAlone) {
  Start(&processor);
  // Snapshots of both histories and the epoch, to show that an accepted commit touches none of
  // them.
  const std::size_t undoEntries = edit->undo.Count();
  const std::vector<DesignHistory::Node> nodes = edit->design.nodes;
  const std::uint64_t epoch = edit->patchEpoch;

  ASSERT_TRUE(EditGain(0.4f));
  EXPECT_EQ(processor.commits, 1);
  EXPECT_EQ(processor.session.patch.gain, 0.4f);
  // Count and revision are taken from the accepted commit, so the next commit is expected under
  // the new count.
  EXPECT_EQ(edit->hostCount, processor.count);
  EXPECT_EQ(edit->hostRevision, processor.revision);
  ASSERT_EQ(window.presentations.size(), 1u);
  EXPECT_TRUE(window.presentations[0].hostFlags);
  EXPECT_TRUE(window.presentations[0].sessionFields);
  EXPECT_FALSE(window.presentations[0].freshDocument);
  EXPECT_EQ(edit->undo.Count(), undoEntries);
  EXPECT_EQ(edit->design.nodes.size(), nodes.size());
  EXPECT_EQ(edit->design.nodes[0].state, nodes[0].state);
  EXPECT_EQ(edit->patchEpoch, epoch);
  // The undo step only waits to be captured; nothing enters the history until Commit.
  EXPECT_TRUE(edit->capturePending);
  EXPECT_EQ(window.scheduled, 1);
}

TEST_F(EditSessionTest, ACommitRefusedAfterAHostRestoreTakesTheHostsSessionOver) {
  Start(&processor);
  EditAndCommit(0.3f);
  ASSERT_EQ(edit->undo.Count(), 2u);
  const std::uint64_t epoch = edit->patchEpoch;

  // The stored sound equals its A endpoint with the rail at 0, so it is the blend at that rail.
  processor.RestoreState(StoredSession("Bass", 0.7f, 0.7f, 0.2f, 0.0f));
  window.ClearLog();

  // The count moved from 2 to 3 underneath the editor, so the commit is refused and the editor
  // takes the host's session over as a new document: the patch epoch advances, the undo history
  // restarts at one entry, no capture stays pending, and the design root is named after the
  // session.
  EXPECT_FALSE(EditGain(0.9f));
  EXPECT_EQ(edit->current.name, "Bass");
  EXPECT_EQ(edit->current.patch.gain, 0.7f);
  EXPECT_EQ(edit->current.b.gain, 0.2f);
  EXPECT_EQ(processor.session.patch.gain, 0.7f);  // nothing of the refused edit arrived
  ASSERT_FALSE(window.presentations.empty());
  EXPECT_TRUE(window.presentations.back().freshDocument);
  EXPECT_TRUE(window.presentations.back().sessionFields);
  EXPECT_FALSE(edit->morphPreview);  // the host's sound is the blend at its rail
  EXPECT_EQ(edit->patchEpoch, epoch + 1);
  EXPECT_EQ(edit->designPatchEpoch, edit->patchEpoch);
  EXPECT_EQ(edit->undo.Count(), 1u);
  EXPECT_FALSE(edit->capturePending);
  EXPECT_TRUE(edit->pendingLabel.empty());
  EXPECT_EQ(window.scheduled, 0);
  ASSERT_EQ(edit->design.nodes.size(), 1u);
  EXPECT_EQ(edit->design.nodes[0].label, "Bass");
}

TEST_F(EditSessionTest, AHostSoundThatIsNotTheBlendOfItsPairIsAnAudition) {
  Start(&processor);
  // The sound is 0.55 with the rail at B, whose gain is 0.9: not the blend at that position, so it
  // is shown as an audition.
  processor.RestoreState(StoredSession("", 0.55f, 0.1f, 0.9f, 1.0f));
  edit->PullHost();
  EXPECT_TRUE(edit->morphPreview);
  EXPECT_TRUE(window.presentations.back().freshDocument);
}

TEST_F(EditSessionTest, ACountThatMovesBetweenCommitAndSnapshotIsARefusal) {
  Start(&processor);
  bool fired = false;
  // Fires once only; the restore inside it moves the count after the result was formed.
  processor.afterCommit = [&] {
    if (fired) return;
    fired = true;
    plugin::Session other = processor.session;
    other.name = "Slipped in";
    processor.RestoreState(other);
  };
  // The commit itself was accepted, yet the snapshot's count no longer matches the result's, so
  // the edit is reported refused and the slipped-in session is taken over as a new document.
  EXPECT_FALSE(EditGain(0.4f));
  EXPECT_EQ(edit->current.name, "Slipped in");
  EXPECT_TRUE(window.presentations.back().freshDocument);
  EXPECT_FALSE(edit->capturePending);
}

TEST_F(EditSessionTest, APullAfterAutomationTakesOnlyTheSoundAndTheFlags) {
  Start(&processor);
  plugin::Session session = window.CaptureSession();
  session.name = "Mine";
  session.tags = {"warm"};
  session.morph = 0.5f;
  session.a = PatchWithGain(0.2f);
  session.b = PatchWithGain(0.8f);
  ASSERT_TRUE(edit->Publish(session, false));
  window.ClearLog();

  // Only the revision moves, so the pull takes the sound and the host flags such as latch, and
  // keeps the editor's name, tags, rail and pair.
  processor.Automate(0.66f);
  processor.session.name = "Host only";
  processor.session.latch = true;
  processor.session.morph = 0.0f;
  edit->PullHost();
  EXPECT_EQ(edit->current.patch.gain, 0.66f);
  EXPECT_TRUE(edit->current.latch);
  EXPECT_EQ(edit->current.name, "Mine");
  EXPECT_EQ(edit->current.tags, (std::vector<std::string>{"warm"}));
  EXPECT_EQ(edit->current.morph, 0.5f);
  EXPECT_EQ(edit->current.a.gain, 0.2f);
  EXPECT_EQ(edit->current.b.gain, 0.8f);
  EXPECT_EQ(edit->hostRevision, processor.revision);
  ASSERT_EQ(window.presentations.size(), 1u);
  EXPECT_TRUE(window.presentations[0].hostFlags);
  EXPECT_FALSE(window.presentations[0].sessionFields);
  EXPECT_FALSE(window.presentations[0].freshDocument);
  // An automation pull adds no undo step.
  EXPECT_EQ(edit->undo.Count(), 1u);
}

TEST_F(EditSessionTest, AViewChangeOfTheHostIsReported) {
  Start(&processor);
  plugin::Session restored = processor.session;
  restored.view = processor.session.view + 1;
  processor.RestoreState(restored);
  // The restored view differs from the last one seen, so this pull reports it; the next pull, with
  // the same view, does not.
  edit->PullHost();
  EXPECT_TRUE(window.presentations.back().viewChanged);
  edit->PullHost();
  EXPECT_FALSE(window.presentations.back().viewChanged);
}

TEST_F(EditSessionTest, PublishingFromInsideAHostSnapshotIsRefused) {
  Start(&processor);
  bool published = true;
  bool persisted = true;
  bool fired = false;
  // Re-enters while the pull is presenting: the session is still applying the host, so both calls
  // must be refused, and the guard must be down after the pull.
  window.onPresent = [&] {
    if (fired) return;
    fired = true;
    published = EditGain(0.1f);
    persisted = edit->Persist(window.CaptureSession());
  };
  processor.Automate(0.5f);
  edit->PullHost();
  EXPECT_FALSE(published);
  EXPECT_FALSE(persisted);
  EXPECT_EQ(processor.commits, 0);
  EXPECT_EQ(edit->current.patch.gain, 0.5f);
  EXPECT_FALSE(edit->applyingHost);
}

TEST_F(EditSessionTest, PersistStoresEditorStateWithoutAnUndoStep) {
  Start(&processor);
  plugin::Session session = window.CaptureSession();
  session.width = 1600;
  session.keyboardShown = true;
  // Persist sends window state such as size and the keyboard to the processor without scheduling
  // an undo capture.
  EXPECT_TRUE(edit->Persist(session));
  EXPECT_EQ(processor.session.width, 1600);
  EXPECT_TRUE(processor.session.keyboardShown);
  EXPECT_FALSE(edit->capturePending);
  EXPECT_EQ(window.scheduled, 0);
}

TEST_F(EditSessionTest, CommittingWithoutABridgeIsNotAccepted) {
  Start(nullptr);
  // With no bridge there is no host to accept a commit, but Persist still reports success.
  EXPECT_FALSE(edit->CommitAcceptedToHost());
  EXPECT_TRUE(edit->Persist(window.CaptureSession()));
}

// ---- labelled actions and undo ----------------------------------------------------------------

TEST_F(EditSessionTest, BeginCommitsThePendingEditAsItsOwnStep) {
  Start(nullptr);
  ASSERT_TRUE(EditGain(0.3f));
  // Begin first commits the pending edit under its own label, then starts the new action's label
  // for the next capture.
  edit->Begin("Randomize");
  ASSERT_EQ(edit->undo.Count(), 2u);
  EXPECT_EQ(edit->undo.entries[1].label, "Sound edit");
  EXPECT_EQ(edit->pendingLabel, "Randomize");

  ASSERT_TRUE(EditGain(0.6f));
  edit->Commit();
  ASSERT_EQ(edit->undo.Count(), 3u);
  EXPECT_EQ(edit->undo.entries[2].label, "Randomize");
  EXPECT_TRUE(edit->pendingLabel.empty());
  EXPECT_FALSE(edit->capturePending);
}

TEST_F(EditSessionTest, CommitWithNothingToRecordDoesNotCallTheWindow) {
  struct Case {
    const char* name;
    bool pending;
    bool stopped;
    bool restoring;
  };
  // Each case leaves a reason for Commit to do nothing: no pending capture, stopped history, or a
  // restore in progress.
  const Case cases[] = {
      {"nothing pending", false, false, false},
      {"history stopped", true, true, false},
      {"restoring", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start(nullptr);
    if (c.pending) {
      ASSERT_TRUE(EditGain(0.3f));
    }
    if (c.stopped) edit->StopHistory();
    edit->restoring = c.restoring;
    window.ClearLog();
    edit->Commit();
    EXPECT_TRUE(window.log.empty());
    EXPECT_EQ(edit->undo.Count(), 1u);
  }
}

TEST_F(EditSessionTest, UndoAndRedoWalkTheStepsAndReportTheirLabels) {
  Start(nullptr);
  EditAndCommit(0.3f);
  edit->Begin("Mutate");
  EditAndCommit(0.6f);
  ASSERT_EQ(edit->undo.Count(), 3u);

  // Undo returns the label of the step it took back and puts the state before it on show; the
  // publish made during the restore schedules no capture.
  EXPECT_EQ(edit->Undo(false), "Mutate");
  EXPECT_EQ(window.shown.patch.gain, 0.3f);
  EXPECT_EQ(edit->current.patch.gain, 0.3f);
  EXPECT_FALSE(edit->capturePending);  // the restore's publish captures nothing
  EXPECT_EQ(edit->Undo(false), "Sound edit");
  EXPECT_EQ(window.shown.patch.gain, dsp::Patch{}.gain);

  window.ClearLog();
  // At the oldest step there is nothing to undo: an empty label and no restore call.
  EXPECT_EQ(edit->Undo(false), "");
  EXPECT_EQ(window.restores, 0);

  EXPECT_EQ(edit->Undo(true), "Sound edit");
  EXPECT_EQ(edit->Undo(true), "Mutate");
  EXPECT_EQ(window.shown.patch.gain, 0.6f);
  window.ClearLog();
  EXPECT_EQ(edit->Undo(true), "");
  EXPECT_EQ(window.restores, 0);
}

TEST_F(EditSessionTest, AnUndoAfterANewEditLosesTheRedo) {
  Start(nullptr);
  EditAndCommit(0.3f);
  EditAndCommit(0.6f);
  EXPECT_EQ(edit->Undo(false), "Sound edit");
  // A new commit after an undo drops the undone step, so redo has nothing left.
  EditAndCommit(0.9f);
  EXPECT_EQ(edit->undo.Count(), 3u);
  EXPECT_FALSE(edit->undo.CanRedo());
  EXPECT_EQ(edit->Undo(true), "");
}

TEST_F(EditSessionTest, UndoRecordsAPendingEditFirstAndTakesBackExactlyThatEdit) {
  Start(nullptr);
  EditAndCommit(0.3f);
  ASSERT_TRUE(EditGain(0.8f));  // the window has not committed it yet
  // The pending edit is committed first (Count 3), so this undo takes back exactly 0.8 and redo
  // brings it back.
  EXPECT_EQ(edit->Undo(false), "Sound edit");
  EXPECT_EQ(window.shown.patch.gain, 0.3f);
  EXPECT_EQ(edit->undo.Count(), 3u);
  EXPECT_EQ(edit->Undo(true), "Sound edit");
  EXPECT_EQ(window.shown.patch.gain, 0.8f);
}

TEST_F(EditSessionTest, UndoAndRedoAcrossTheHistoryLimits) {
  Start(nullptr);
  constexpr int kEdits = 130;
  // 130 edits on top of the initial entry would give 131 steps.
  for (int i = 1; i <= kEdits; ++i) EditAndCommit(static_cast<float>(i) / 256.0f);

  // Every snapshot holds three whole patch texts, so the byte budget trims before the count.
  const std::size_t kept = edit->undo.Count();
  std::size_t bytes = 0;
  for (const auto& entry : edit->undo.entries) bytes += entry.state.size();
  // Two limits trim the oldest steps: at most 128 entries and at most 32 MiB of state text.
  EXPECT_LE(kept, 128u);
  EXPECT_LT(kept, static_cast<std::size_t>(kEdits) + 1);
  EXPECT_LE(bytes, 33'554'432u);
  // The budget is filled to the end: one more entry of the oldest's size would not fit.
  EXPECT_GT(bytes + edit->undo.entries.front().state.size(), 33'554'432u);  // no room for more
  ASSERT_EQ(edit->undo.cursor, kept - 1);

  std::size_t undone = 0;
  while (!edit->Undo(false).empty()) ++undone;
  EXPECT_EQ(undone, kept - 1);
  // The kept steps are the last of the 131 states, with gains 0/256 to 130/256, so the oldest kept
  // has index 131 − kept; if 100 were kept it would be 31/256.
  const float oldest = static_cast<float>(kEdits + 1 - static_cast<int>(kept)) / 256.0f;
  EXPECT_EQ(window.shown.patch.gain, oldest);  // the oldest step still kept
  std::size_t redone = 0;
  while (!edit->Undo(true).empty()) ++redone;
  EXPECT_EQ(redone, kept - 1);
  EXPECT_EQ(window.shown.patch.gain, static_cast<float>(kEdits) / 256.0f);
}

TEST_F(EditSessionTest, AFailedRestoreLeavesTheCursorAndRaises) {
  Start(nullptr);
  EditAndCommit(0.3f);
  EditAndCommit(0.6f);
  window.failRestore = true;
  window.ClearLog();
  try {
    // The restore error reaches the caller; the cursor stays at 2, the restoring flag is down,
    // nothing is pending, and the undo history is still reported changed once.
    edit->Undo(false);
    ADD_FAILURE() << "the restore error was swallowed";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), kInvalidUndoState);
  }
  EXPECT_EQ(edit->undo.cursor, 2u);
  EXPECT_FALSE(edit->restoring);
  EXPECT_FALSE(edit->capturePending);
  EXPECT_EQ(window.undoChanged, 1);

  window.failRestore = false;
  EXPECT_EQ(edit->Undo(false), "Sound edit");
  ASSERT_EQ(edit->undo.cursor, 1u);
  window.failRestore = true;
  // A failing redo leaves the cursor where it was as well.
  EXPECT_THROW(edit->Undo(true), std::runtime_error);
  EXPECT_EQ(edit->undo.cursor, 1u);
  EXPECT_FALSE(edit->restoring);
}

TEST_F(EditSessionTest, ARestoreThatMeetsAForeignHostSessionStartsTheHistoryOver) {
  Start(&processor);
  EditAndCommit(0.3f);
  EditAndCommit(0.6f);
  ASSERT_EQ(edit->undo.Count(), 3u);
  const std::uint64_t epoch = edit->patchEpoch;

  const plugin::Session restored = StoredSession("Restored", 0.05f, 0.05f, 0.05f, 0.0f);
  // The host restores its project while the editor is putting an undo step back.
  window.onRestore = [&] { processor.RestoreState(restored); };
  EXPECT_EQ(edit->Undo(false), "");
  EXPECT_EQ(edit->patchEpoch, epoch + 1);
  EXPECT_EQ(edit->current.name, "Restored");
  ASSERT_EQ(edit->undo.Count(), 1u);
  EXPECT_EQ(edit->undo.cursor, 0u);
  EXPECT_NE(edit->undo.entries[0].state.find("Restored"), std::string::npos);
  EXPECT_FALSE(edit->restoring);
}

TEST_F(EditSessionTest, UndoTakesInHostChangesBeforeMovingTheCursor) {
  Start(&processor);
  EditAndCommit(0.3f);
  processor.RestoreState(StoredSession("Host", 0.24f, 0.24f, 0.24f, 0.0f));
  // Undo pulls the host first; the foreign session restarts the history, so there is nothing to
  // undo and no restore runs.
  EXPECT_EQ(edit->Undo(false), "");  // the foreign session restarted the history
  EXPECT_EQ(edit->current.name, "Host");
  EXPECT_EQ(window.restores, 0);
  EXPECT_EQ(edit->undo.Count(), 1u);
}

TEST_F(EditSessionTest, StoppedHistoryNeitherUndoesNorCaptures) {
  Start(nullptr);
  EditAndCommit(0.3f);
  edit->StopHistory();
  window.ClearLog();
  EXPECT_EQ(edit->Undo(false), "");
  // A stopped history refuses undo and capture requests and schedules nothing for edits.
  EXPECT_FALSE(edit->RequestCapture("Store A"));
  ASSERT_TRUE(EditGain(0.5f));
  EXPECT_FALSE(edit->capturePending);
  EXPECT_EQ(window.scheduled, 0);
  EXPECT_EQ(window.restores, 0);
}

TEST_F(EditSessionTest, RequestCaptureKeepsTheLabelOfTheRunningAction) {
  Start(nullptr);
  EXPECT_TRUE(edit->RequestCapture("Tag edit"));
  EXPECT_EQ(edit->pendingLabel, "Tag edit");
  EXPECT_EQ(window.scheduled, 1);
  edit->Commit();
  edit->Begin("Store A");
  // A running action's label wins over the label asked for; while restoring, capture requests are
  // refused.
  EXPECT_TRUE(edit->RequestCapture("Sound edit"));
  EXPECT_EQ(edit->pendingLabel, "Store A");
  edit->restoring = true;
  EXPECT_FALSE(edit->RequestCapture("Sound edit"));
}

TEST_F(EditSessionTest, EndingAnActionDropsOnlyALabelThatCapturedNothing) {
  Start(nullptr);
  // Begun, nothing changed: the label goes, and no step is taken.
  edit->Begin("MIDI learn");
  edit->EndAction();
  EXPECT_TRUE(edit->pendingLabel.empty());
  EXPECT_EQ(edit->undo.Count(), 1u);

  // Begun with an edit still to be captured: the label stays for that capture.
  edit->Begin("Morph A/B");
  ASSERT_TRUE(EditGain(0.4f));
  edit->EndAction();
  EXPECT_EQ(edit->pendingLabel, "Morph A/B");
  edit->Commit();
  EXPECT_EQ(edit->undo.entries.back().label, "Morph A/B");

  // An edit pending from before, whose action could not begin: its label is kept as well.
  EXPECT_TRUE(edit->RequestCapture("Tag edit"));
  edit->EndAction();
  EXPECT_EQ(edit->pendingLabel, "Tag edit");
  EXPECT_TRUE(edit->capturePending);
}

TEST_F(EditSessionTest, SuppressionGuardsNestAndUnwind) {
  bool flag = false;
  {
    // The guard sets the flag and on exit puts back the value it found, so leaving the inner guard
    // keeps it set and only the outer one clears it.
    EditSession::Suppression outer(flag);
    EXPECT_TRUE(flag);
    {
      EditSession::Suppression inner(flag);
      EXPECT_TRUE(flag);
    }
    EXPECT_TRUE(flag);
  }
  EXPECT_FALSE(flag);
}

// ---- the morph pair ---------------------------------------------------------------------------

TEST_F(EditSessionTest, StoringAnEndpointMovesTheRailThereAndLaterEditsFollow) {
  Start(nullptr);
  edit->SetPair(PatchWithGain(0.1f), PatchWithGain(0.9f));
  // StoreEndpoint ends the audition, writes the patch to A (false) or B (true), makes it the sound
  // and moves the rail to that end.
  edit->AuditionVariation();
  edit->StoreEndpoint(PatchWithGain(0.4f), false);
  EXPECT_FALSE(edit->morphPreview);
  EXPECT_EQ(edit->current.a.gain, 0.4f);
  EXPECT_EQ(edit->current.patch.gain, 0.4f);
  EXPECT_EQ(edit->current.morph, 0.0f);
  EXPECT_EQ(edit->current.b.gain, 0.9f);

  // The window now shows the rail at A, so the captured edit is at the rail end and follows into
  // A.
  window.shown.morph = edit->current.morph;
  ASSERT_TRUE(EditGain(0.45f));
  EXPECT_EQ(edit->current.a.gain, 0.45f);

  edit->StoreEndpoint(PatchWithGain(0.7f), true);
  EXPECT_EQ(edit->current.b.gain, 0.7f);
  EXPECT_EQ(edit->current.morph, 1.0f);
}

TEST_F(EditSessionTest, SwappingMirrorsTheRailAndKeepsTheSound) {
  Start(nullptr);
  edit->SetPair(PatchWithGain(0.1f), PatchWithGain(0.9f));
  edit->current.morph = 0.25f;
  edit->current.patch.gain = 0.33f;
  edit->AuditionVariation();
  // Swapping exchanges the endpoints and mirrors the rail, 0.25 to 1 − 0.25 = 0.75, while the
  // sound and the audition stay.
  edit->SwapEndpoints();
  EXPECT_EQ(edit->current.morph, 0.75f);
  EXPECT_EQ(edit->current.a.gain, 0.9f);
  EXPECT_EQ(edit->current.b.gain, 0.1f);
  EXPECT_EQ(edit->current.patch.gain, 0.33f);
  EXPECT_TRUE(edit->morphPreview);
}

TEST_F(EditSessionTest, MorphMakesTheBlendTheSoundWithoutClamping) {
  for (const float position : {0.5f, 1.2f, 0.0f}) {
    SCOPED_TRACE(position);
    Start(nullptr);
    const dsp::Patch a = PatchWithGain(0.1f);
    const dsp::Patch b = PatchWithGain(0.9f);
    edit->SetPair(a, b);
    edit->AuditionVariation();
    // Morph sets the rail and makes the blend the sound, ending any audition; 1.2 is passed on
    // unclamped.
    const dsp::Patch blend = edit->Morph(position);
    EXPECT_FALSE(edit->morphPreview);
    EXPECT_EQ(edit->current.morph, position);
    EXPECT_EQ(SoundText(blend), SoundText(dsp::MorphPatches(a, b, position)));
    EXPECT_EQ(SoundText(edit->current.patch), SoundText(blend));
  }
}

TEST_F(EditSessionTest, APreviewedSoundIsPlacedOnTheRail) {
  struct Case {
    const char* name;
    float gain;
    float position;
    bool preview;
  };
  const Case cases[] = {
      {"endpoint A", 0.1f, 0.0f, false},
      {"endpoint B", 0.9f, 1.0f, false},
      {"neither", 0.5f, 0.5f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Start(nullptr);
    edit->SetPair(PatchWithGain(0.1f), PatchWithGain(0.9f));
    // The flag is set the other way first, to show PositionPreview sets it.
    edit->morphPreview = !c.preview;
    // A sound equal to A lands at 0, one equal to B at 1, and any other sound at 0.5 as an
    // audition.
    EXPECT_EQ(edit->PositionPreview(PatchWithGain(c.gain)), c.position);
    EXPECT_EQ(edit->current.morph, c.position);
    EXPECT_EQ(edit->morphPreview, c.preview);
    EXPECT_EQ(edit->current.patch.gain, c.gain);
  }
}

TEST_F(EditSessionTest, RestoredSnapshotsAreAnAuditionOnlyWhenTheSoundIsNotTheBlend) {
  io::PatchSnapshots pair;
  pair.a = PatchWithGain(0.2f);
  pair.b = PatchWithGain(0.6f);
  pair.position = 0.5f;
  const dsp::Patch blend = dsp::MorphPatches(pair.a, pair.b, pair.position);

  Start(nullptr);
  edit->AuditionVariation();
  // The sound equals the blend of the pair at 0.5, so it is no audition.
  edit->RestoreSnapshots(blend, pair);
  EXPECT_FALSE(edit->morphPreview);
  EXPECT_EQ(edit->current.morph, 0.5f);
  EXPECT_EQ(edit->current.a.gain, 0.2f);
  EXPECT_EQ(edit->current.b.gain, 0.6f);

  edit->RestoreSnapshots(PatchWithGain(0.95f), pair);
  EXPECT_TRUE(edit->morphPreview);
  EXPECT_EQ(edit->current.patch.gain, 0.95f);

  // Handing in the endpoint that is about to be replaced still keeps that sound.
  edit->current.a = PatchWithGain(0.44f);
  // The sound is passed by reference to the endpoint being replaced; it still comes through as
  // 0.44 while A takes 0.2.
  edit->RestoreSnapshots(edit->current.a, pair);
  EXPECT_EQ(edit->current.patch.gain, 0.44f);
  EXPECT_EQ(edit->current.a.gain, 0.2f);
}

TEST_F(EditSessionTest, ALoadedSoundKeepsTheEndpointsItCameWith) {
  Start(nullptr);
  edit->Begin("Load patch");
  edit->BeginPatchLoad();
  io::PatchSnapshots pair;
  pair.a = PatchWithGain(0.2f);
  pair.b = PatchWithGain(0.6f);
  pair.position = 0.0f;
  edit->RestoreSnapshots(PatchWithGain(0.3f), pair);
  plugin::Session session = window.CaptureSession();
  session.patch = edit->current.patch;
  session.morph = 0.0f;
  // During the load the sound is published with follow off, so the pair that came with it stays.
  ASSERT_TRUE(edit->Publish(session, false));
  edit->FinishPatchLoad();
  EXPECT_EQ(edit->current.a.gain, 0.2f);
  // 0.3 is not endpoint A's 0.2 at rail 0, so the loaded sound is an audition.
  EXPECT_TRUE(edit->morphPreview);

  // ResetPair puts the sound in both endpoints at rail 0, so it is the blend again.
  edit->ResetPair(PatchWithGain(0.5f));
  EXPECT_FALSE(edit->morphPreview);
  EXPECT_EQ(edit->current.a.gain, 0.5f);
  EXPECT_EQ(edit->current.b.gain, 0.5f);
  EXPECT_EQ(edit->current.morph, 0.0f);
}

// ---- design variations ------------------------------------------------------------------------

TEST_F(EditSessionTest, DesignStatesIgnoreTheWindowButNotTheSound) {
  plugin::Session session;
  session.name = "Pad";
  plugin::Session resized = session;
  resized.width = 2000;
  resized.height = 1200;
  resized.view = 3;
  resized.keyboardShown = true;
  // Window fields do not change the design state, while the name does; the state normalises them
  // to the same fixed values as the undo capture.
  EXPECT_EQ(EditSession::DesignState(session), EditSession::DesignState(resized));
  plugin::Session renamed = session;
  renamed.name = "Lead";
  EXPECT_NE(EditSession::DesignState(session), EditSession::DesignState(renamed));
  const plugin::Session parsed = plugin::ParseSession(EditSession::DesignState(resized));
  EXPECT_EQ(parsed.width, 1280);
  EXPECT_EQ(parsed.height, 800);
  EXPECT_EQ(parsed.view, 0);
  EXPECT_FALSE(parsed.keyboardShown);
}

TEST_F(EditSessionTest, InitializingKeepsTheRootLabelInit) {
  window.shown.name = "Glass";
  Start(nullptr);
  ASSERT_EQ(edit->design.nodes.size(), 1u);
  // The root is labelled "Init" at start, whatever the window's session is named.
  EXPECT_EQ(edit->design.nodes[0].label, "Init");
  EXPECT_TRUE(edit->historyEnabled);
  EXPECT_EQ(edit->undo.Count(), 1u);
}

TEST_F(EditSessionTest, MutationsChainAndRandomisationsBranch) {
  Start(nullptr);
  const std::uint64_t root = edit->design.current;
  // Mutations chain: each is the child of the one before, in the root's lane.
  for (float gain : {0.3f, 0.4f}) {
    edit->Begin("Mutate");
    EditAndCommit(gain);
  }
  ASSERT_EQ(edit->design.nodes.size(), 3u);
  EXPECT_EQ(edit->design.nodes[1].parent, root);
  EXPECT_EQ(edit->design.nodes[2].parent, edit->design.nodes[1].id);
  EXPECT_EQ(edit->design.nodes[1].lane, edit->design.nodes[0].lane);
  EXPECT_EQ(edit->design.nodes[2].lane, edit->design.nodes[0].lane);
  EXPECT_EQ(edit->design.nodes[2].label, "Mutate");
  EXPECT_EQ(edit->design.nodes[2].preview.wave[0], 0.4f);

  // Randomisations branch into new lanes, 1 then 2, each still the child of the node before it.
  for (float gain : {0.5f, 0.6f}) {
    edit->Begin("Randomize");
    EditAndCommit(gain);
  }
  ASSERT_EQ(edit->design.nodes.size(), 5u);
  EXPECT_EQ(edit->design.nodes[3].lane, 1u);
  EXPECT_EQ(edit->design.nodes[4].lane, 2u);
  EXPECT_EQ(edit->design.nodes[4].parent, edit->design.nodes[3].id);
}

TEST_F(EditSessionTest, OrdinaryEditsRefineTheVariationAndPairEditsLeaveItAlone) {
  Start(nullptr);
  const std::string before = edit->design.nodes[0].state;
  // A plain edit rewrites the current node's state and preview instead of adding a node.
  EditAndCommit(0.3f);
  ASSERT_EQ(edit->design.nodes.size(), 1u);
  EXPECT_NE(edit->design.nodes[0].state, before);
  EXPECT_EQ(edit->design.nodes[0].preview.wave[0], 0.3f);

  // Each label in kPairLabels gets an undo step under its name but leaves the design node
  // unchanged.
  for (const char* label : kPairLabels) {
    SCOPED_TRACE(label);
    const std::string refined = edit->design.nodes[0].state;
    edit->Begin(label);
    EditAndCommit(edit->current.patch.gain + 0.01f);
    EXPECT_EQ(edit->undo.UndoLabel(), label);
    ASSERT_EQ(edit->design.nodes.size(), 1u);
    EXPECT_EQ(edit->design.nodes[0].state, refined);
  }
}

TEST_F(EditSessionTest, ResettingTheDesignHistoryNamesTheRootAfterTheSound) {
  struct Case {
    const char* name;
    const char* label;
  };
  const Case cases[] = {{"", "Init"}, {"Bass", "Bass"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Start(nullptr);
    window.shown.name = c.name;
    // An empty name gives "Init", any other the session's name; the window is told once.
    edit->ResetDesignHistory();
    ASSERT_EQ(edit->design.nodes.size(), 1u);
    EXPECT_EQ(edit->design.nodes[0].label, c.label);
    EXPECT_EQ(window.designChanged, 1);
  }
}

TEST_F(EditSessionTest, ALoadRestartsTheDesignHistoryAgainAtItsOwnCommit) {
  Start(nullptr);
  edit->Begin("Randomize");
  EditAndCommit(0.3f);
  ASSERT_EQ(edit->design.nodes.size(), 2u);

  edit->Begin("Load patch");
  edit->BeginPatchLoad();
  window.shown.name = "Loaded";
  ASSERT_TRUE(EditGain(0.7f));
  // FinishPatchLoad already cuts the design history to one node and marks it to be reset again at
  // the load's commit.
  edit->FinishPatchLoad();
  EXPECT_TRUE(edit->resetDesignOnCommit);
  ASSERT_EQ(edit->design.nodes.size(), 1u);
  const std::uint64_t first = edit->design.current;
  edit->Commit();
  EXPECT_FALSE(edit->resetDesignOnCommit);
  ASSERT_EQ(edit->design.nodes.size(), 1u);
  // The commit builds a new root, with a new id, labelled after the loaded sound.
  EXPECT_NE(edit->design.current, first);
  EXPECT_EQ(edit->design.nodes[0].label, "Loaded");
  EXPECT_EQ(edit->undo.UndoLabel(), "Load patch");
}

TEST_F(EditSessionTest, SelectingAndAnnotatingVariations) {
  Start(nullptr);
  edit->Begin("Randomize");
  EditAndCommit(0.3f);
  const std::uint64_t root = edit->design.nodes[0].id;
  const std::uint64_t child = edit->design.nodes[1].id;

  window.ClearLog();
  // Selecting a node makes it current with no client call; an unknown id is ignored.
  edit->SelectDesign(root);
  EXPECT_EQ(edit->design.current, root);
  edit->SelectDesign(999);
  EXPECT_EQ(edit->design.current, root);
  EXPECT_TRUE(window.log.empty());

  // Notes and labels are set separately; an empty label keeps the old one. Each of the four calls
  // is reported, including the empty label and the unknown id.
  edit->EditDesignText(child, "airy", true);
  edit->EditDesignText(child, "Airy pad", false);
  edit->EditDesignText(child, "", false);
  edit->EditDesignText(999, "lost", true);
  EXPECT_EQ(edit->design.Find(child)->notes, "airy");
  EXPECT_EQ(edit->design.Find(child)->label, "Airy pad");
  EXPECT_EQ(window.designChanged, 4);
}

TEST_F(EditSessionTest, RestoringADesignPositionOfTheSameEpoch) {
  Start(nullptr);
  edit->Begin("Randomize");
  EditAndCommit(0.3f);
  const std::uint64_t root = edit->design.nodes[0].id;
  plugin::Session sound;
  sound.patch.gain = 0.8f;
  const std::string text = EditSession::DesignState(sound);

  // With the same epoch, the node becomes current, takes the handed-in state and a preview made
  // from it, and the audition flag is restored.
  edit->RestoreDesign(edit->designPatchEpoch, root, &text, true);
  EXPECT_EQ(edit->design.current, root);
  EXPECT_EQ(edit->design.Find(root)->state, text);
  EXPECT_EQ(edit->design.Find(root)->preview.wave[0], 0.8f);
  EXPECT_TRUE(edit->morphPreview);
  EXPECT_FALSE(edit->resetDesignOnCommit);

  // A node pruned since: the current node stays current and still takes the sound.
  sound.patch.gain = 0.1f;
  const std::string other = EditSession::DesignState(sound);
  edit->RestoreDesign(edit->designPatchEpoch, 999, &other, false);
  EXPECT_EQ(edit->design.current, root);
  EXPECT_EQ(edit->design.Find(root)->state, other);
  EXPECT_FALSE(edit->morphPreview);
}

TEST_F(EditSessionTest, RestoringADesignPositionOfAnotherEpochTouchesNoNode) {
  Start(nullptr);
  const std::vector<DesignHistory::Node> before = edit->design.nodes;
  const std::string unreadable = "not a session";
  const std::uint64_t epoch = edit->designPatchEpoch + 3;
  // Another epoch touches no node and does not parse the text: the epoch is adopted and the design
  // resets at the next commit.
  EXPECT_NO_THROW(edit->RestoreDesign(epoch, before[0].id, &unreadable, true));
  EXPECT_EQ(edit->designPatchEpoch, epoch);
  EXPECT_TRUE(edit->resetDesignOnCommit);
  EXPECT_TRUE(edit->morphPreview);
  ASSERT_EQ(edit->design.nodes.size(), 1u);
  EXPECT_EQ(edit->design.nodes[0].state, before[0].state);
}

TEST_F(EditSessionTest, AnUnreadableDesignStateOfTheSameEpochChangesNothing) {
  Start(nullptr);
  const std::string before = edit->design.nodes[0].state;
  const std::string unreadable = "not a session";
  const std::uint64_t epoch = edit->designPatchEpoch;
  // With the same epoch an unreadable state throws before anything changes.
  EXPECT_THROW(edit->RestoreDesign(epoch, 1, &unreadable, true), std::runtime_error);
  EXPECT_EQ(edit->designPatchEpoch, epoch);
  EXPECT_FALSE(edit->morphPreview);
  EXPECT_EQ(edit->design.nodes[0].state, before);
}

TEST_F(EditSessionTest, UndoingAcrossAPatchLoadRestartsTheDesignHistory) {
  Start(nullptr);
  edit->Begin("Randomize");
  EditAndCommit(0.3f);
  const std::uint64_t epochBefore = edit->designPatchEpoch;

  edit->Begin("Load patch");
  edit->BeginPatchLoad();
  window.shown.name = "Loaded";
  ASSERT_TRUE(EditGain(0.7f));
  edit->FinishPatchLoad();
  edit->Commit();

  window.ClearLog();
  // Undoing the load brings back the earlier design epoch, and the design history restarts at the
  // sound before the load (gain 0.3), reported once.
  EXPECT_EQ(edit->Undo(false), "Load patch");
  EXPECT_EQ(edit->designPatchEpoch, epochBefore);
  EXPECT_FALSE(edit->resetDesignOnCommit);
  ASSERT_EQ(edit->design.nodes.size(), 1u);  // restarted at the sound before the load
  EXPECT_EQ(edit->design.nodes[0].preview.wave[0], 0.3f);
  EXPECT_EQ(window.designChanged, 1);
}

// ---- the road of one knob edit, against the real processor ------------------------------------

// What a host sees of parameter changes and gestures, per host parameter index.
struct HostView : juce::AudioProcessorListener {
  // Indices of host parameters whose gestures began and ended, and every value change in order.
  std::vector<int> begins;
  std::vector<int> ends;
  std::vector<std::pair<int, float>> values;
  void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override {
    values.emplace_back(index, value);
  }
  void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override {
    begins.push_back(index);
  }
  void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override {
    ends.push_back(index);
  }
  void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
};

class KnobEditRoad : public ::testing::Test {
 protected:
  static constexpr int kBlock = 256;
  static constexpr int kGainParameter = 0;  // host index 0 is control 0, the output gain

  // Stereo out at 48 kHz in 256-sample blocks. The listener is added last, so the host view sees
  // only the test's own changes, not the setup's.
  void SetUp() override {
    auto* created = dynamic_cast<plugin::Processor*>(createPluginFilter());
    ASSERT_NE(created, nullptr);
    processor.reset(created);
    processor->setPlayConfigDetails(0, 2, 48000.0, kBlock);
    processor->prepareToPlay(48000.0, kBlock);
    // The host restores a project with the plain default sound: no delay or reverb tail to hide
    // whether a silent gain has arrived.
    const std::string stored = plugin::SerializeSession(plugin::Session{});
    processor->setStateInformation(stored.data(), static_cast<int>(stored.size()));
    edit = std::make_unique<EditSession>(window, processor.get());
    window.edit = edit.get();
    edit->EnableHost();
    edit->PullHost();
    edit->InitializeHistory();
    window.ClearLog();
    processor->addListener(&host);
  }

  void TearDown() override {
    // A failed assertion in SetUp leaves the processor null.
    if (processor == nullptr) return;
    processor->removeListener(&host);
    processor->releaseResources();
  }

  bool EditGain(float gain) {
    plugin::Session session = window.CaptureSession();
    session.patch.gain = gain;
    return edit->Publish(std::move(session), true);
  }

  // Renders blocks with a held note and returns the peak of the last `measured` of them.
  float Render(int blocks, int measured) {
    juce::AudioBuffer<float> buffer(2, kBlock);
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b) {
      buffer.clear();
      juce::MidiBuffer midi;
      // The note-on goes out only in the first block the fixture ever renders; later calls keep
      // the same note sounding.
      if (!noteHeld) midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
      noteHeld = true;
      processor->processBlock(buffer, midi);
      // The peak of the first channel over the last `measured` blocks only.
      if (b >= blocks - measured) peak = std::max(peak, buffer.getMagnitude(0, kBlock));
    }
    return peak;
  }

  juce::ScopedJuceInitialiser_GUI juce_;
  std::unique_ptr<plugin::Processor> processor;
  FakeWindow window;
  std::unique_ptr<EditSession> edit;
  HostView host;
  bool noteHeld = false;
};

TEST_F(KnobEditRoad, AKnobDragReachesTheHostInOneGestureAndTheAudioOnTheNextBlocks) {
  const float startGain = edit->current.patch.gain;
  ASSERT_EQ(startGain, dsp::Patch{}.gain);
  // 40 blocks to let the note settle, measured over the last 8.
  const float sounding = Render(40, 8);
  ASSERT_GT(sounding, 1e-3f);

  // The window begins an undoable edit and the host gesture, then publishes every drag step.
  edit->Begin("Sound edit");
  processor->BeginUiGesture();
  const float drag[] = {0.5f * startGain, 0.25f * startGain, 0.0f};
  // Each drag step is published straight to the processor; the host sees one gesture around three
  // values.
  for (const float gain : drag) ASSERT_TRUE(EditGain(gain));
  processor->EndUiGesture();

  EXPECT_EQ(host.begins, (std::vector<int>{kGainParameter}));
  EXPECT_EQ(host.ends, (std::vector<int>{kGainParameter}));
  ASSERT_EQ(host.values.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(host.values[i].first, kGainParameter);
    EXPECT_NEAR(host.values[i].second, drag[i], 1e-6f);
  }
  EXPECT_EQ(edit->hostCount, processor->SessionCount());
  EXPECT_EQ(edit->hostRevision, processor->HostedRevision());
  EXPECT_EQ(processor->GetHostedSnapshot().session.patch.gain, 0.0f);
  // Each of the three publishes schedules a capture of its own.
  EXPECT_EQ(window.scheduled, 3);

  // The audio thread picked the silent gain up: 40 dB down within a few blocks.
  EXPECT_LT(Render(8, 2), 0.01f * sounding);

  // The three steps become one undo step, under the label begun before the drag.
  edit->Commit();
  ASSERT_EQ(edit->undo.Count(), 2u);
  EXPECT_EQ(edit->undo.UndoLabel(), "Sound edit");

  // Undo travels the same road back to the processor and the audio.
  EXPECT_EQ(edit->Undo(false), "Sound edit");
  // Undo restores the starting gain in the processor, and within eight blocks the note sounds
  // again at more than half its first peak.
  EXPECT_EQ(processor->GetHostedSnapshot().session.patch.gain, startGain);
  EXPECT_GT(Render(8, 2), 0.5f * sounding);
}

TEST_F(KnobEditRoad, AnEditAfterTheHostRestoredItsProjectIsRefused) {
  plugin::Session stored = processor->GetHostedSnapshot().session;
  stored.name = "RESTORED";
  stored.patch.gain = 0.5f;
  stored.a = stored.b = stored.patch;
  stored.morph = 0.0f;
  const std::string text = plugin::SerializeSession(stored);
  // The host restore moves the processor's session count past the one the editor holds.
  processor->setStateInformation(text.data(), static_cast<int>(text.size()));
  const std::uint64_t count = processor->SessionCount();
  const std::uint64_t epoch = edit->patchEpoch;

  // The refused edit reaches neither the host parameters nor the processor; the editor takes the
  // restored session as a new document, with a new epoch and a restarted history.
  EXPECT_FALSE(EditGain(0.9f));
  EXPECT_TRUE(host.values.empty());
  EXPECT_TRUE(host.begins.empty());
  EXPECT_EQ(processor->SessionCount(), count);
  EXPECT_EQ(processor->GetHostedSnapshot().session.patch.gain, 0.5f);
  EXPECT_EQ(edit->current.name, "RESTORED");
  EXPECT_EQ(edit->current.patch.gain, 0.5f);
  ASSERT_FALSE(window.presentations.empty());
  EXPECT_TRUE(window.presentations.back().freshDocument);
  EXPECT_EQ(edit->patchEpoch, epoch + 1);
  EXPECT_EQ(edit->undo.Count(), 1u);
  EXPECT_FALSE(edit->capturePending);

  // The editor now knows the restored session: the next edit is accepted.
  EXPECT_TRUE(EditGain(0.9f));
  EXPECT_EQ(processor->GetHostedSnapshot().session.patch.gain, 0.9f);
  EXPECT_EQ(processor->GetHostedSnapshot().session.name, "RESTORED");
}

}  // namespace
}  // namespace vantorel::desktop
