/*
 * Tests the job executor and its requests: an Executor runs submitted jobs one at a time on a
 * worker thread of its own, and the Request returned by Submit is the caller's handle, whose
 * dropping or replacement stops its job. RunJob is the wrapper around each job, storing an Outcome
 * in the shared State only while the request still wants it. Gate, Blocker and WaitUntilIdle make
 * the timing deterministic: Blocker keeps the worker busy so that later submissions sit in the
 * queue, and WaitUntilIdle submits a marker job to learn that everything queued earlier has run.
 */
#include "desktop/host/jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/operation_cancelled.h"

namespace vantorel::desktop::jobs {
namespace {

using namespace std::chrono_literals;

// Bounds only a broken test: a passing one never waits anywhere near this long.
constexpr auto kPatience = 30s;

// A one-way signal between the test and a job. A job waits on it with its stop token, so an
// executor torn down by a failing test never hangs on a gate nobody opens.
class Gate {
 public:
  void Open() {
    {
      // The flag is set under the lock so a waiter checking its predicate cannot miss it between
      // its check and its sleep.
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  // True when opened; false when the stop came first.
  bool Wait(std::stop_token stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The stop_token overload of wait exists only on condition_variable_any; it returns the
    // predicate, so false means the stop came while the gate was still shut.
    return changed_.wait(lock, stop, [this] { return open_; });
  }
  bool WaitBounded() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns false once kPatience passes with the gate still shut, turning a hang into a failed
    // check.
    return changed_.wait_for(lock, kPatience, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  bool open_ = false;
};

// Returns once every job queued on the executor before it has finished: the single worker runs
// in order, so a marker job that starts has seen all of them stored their outcomes.
::testing::AssertionResult WaitUntilIdle(Executor& executor) {
  // The promise is shared with the job so it stays valid even if the job runs after this function
  // has given up and returned.
  auto reached = std::make_shared<std::promise<void>>();
  std::future<void> marker = reached->get_future();
  // The request is kept in a local because dropping it before the job starts would keep the marker
  // from ever running.
  Request<int> request = executor.Submit<int>([reached](std::stop_token) {
    reached->set_value();
    return 0;
  });
  if (marker.wait_for(kPatience) == std::future_status::ready) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the executor never reached its marker job";
}

// Holds the worker inside a job until Release, so that later submissions wait in the queue. The
// job shares its gates, so it stays safe even if a failing test lets the blocker go first.
class Blocker {
 public:
  // The job holds its own reference to the gates, so it can still open and wait on them if the
  // Blocker is destroyed before it.
  explicit Blocker(Executor& executor) : gates_(std::make_shared<Gates>()) {
    request_ = executor.Submit<int>([gates = gates_](std::stop_token stop) {
      gates->started.Open();
      gates->release.Wait(stop);
      return 0;
    });
    // Waiting until the job has started guarantees the worker is occupied, so each later
    // submission is queued and not picked up at once.
    gates_->started.WaitBounded();
  }
  void Release() { gates_->release.Open(); }

 private:
  struct Gates {
    Gate started;
    Gate release;
  };
  std::shared_ptr<Gates> gates_;
  // Kept so the blocking job stays wanted; destroying the Blocker drops it, which stops the job
  // through its token and frees the worker.
  Request<int> request_;
};

// In the tests below, whatever a job refers to is declared before the executor, so that the
// executor (which waits for its running job) goes first even when a test fails half-way.

TEST(JobExecutor, RunsJobsOneAtATimeInSubmissionOrder) {
  std::mutex ranMutex;
  std::vector<int> ran;
  std::atomic<int> running{0};
  // The highest number of jobs seen running at once, raised by every job as it starts.
  std::atomic<int> mostRunning{0};
  Executor executor;
  std::vector<Request<int>> requests;

  // With the worker held, all eight jobs are queued before any of them runs, so the run order is
  // the queue's order.
  Blocker blocker(executor);
  for (int index = 0; index < 8; ++index) {
    requests.push_back(executor.Submit<int>([&, index](std::stop_token) {
      const int now = running.fetch_add(1) + 1;
      int most = mostRunning.load();
      // compare_exchange_weak reloads `most` when it fails, so the loop ends once the stored peak
      // is at least `now`.
      while (now > most && !mostRunning.compare_exchange_weak(most, now)) {
      }
      {
        std::lock_guard<std::mutex> lock(ranMutex);
        ran.push_back(index);
      }
      running.fetch_sub(1);
      return index * 10;
    }));
  }
  blocker.Release();
  ASSERT_TRUE(WaitUntilIdle(executor));

  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  // A peak of 1 shows no two jobs ever overlapped.
  EXPECT_EQ(mostRunning.load(), 1);
  for (int index = 0; index < 8; ++index) {
    auto outcome = requests[static_cast<std::size_t>(index)].Take();
    ASSERT_TRUE(outcome.has_value()) << index;
    EXPECT_EQ(outcome->value, index * 10);
  }
}

TEST(JobExecutor, JobsOfDifferentExecutorsRunAtTheSameTime) {
  Gate firstStarted;
  Gate secondStarted;
  Executor first;
  Executor second;
  // Each job returns true only if it saw the other one running while it ran itself.
  Request<bool> a = first.Submit<bool>([&](std::stop_token) {
    firstStarted.Open();
    return secondStarted.WaitBounded();
  });
  Request<bool> b = second.Submit<bool>([&](std::stop_token) {
    secondStarted.Open();
    return firstStarted.WaitBounded();
  });
  ASSERT_TRUE(WaitUntilIdle(first));
  ASSERT_TRUE(WaitUntilIdle(second));

  auto fromFirst = a.Take();
  auto fromSecond = b.Take();
  ASSERT_TRUE(fromFirst && fromSecond);
  EXPECT_EQ(fromFirst->value, true);
  EXPECT_EQ(fromSecond->value, true);
}

TEST(JobExecutor, RunsJobsAwayFromTheCallingThread) {
  Executor executor;
  // The job reports the id of whichever thread runs it.
  Request<std::thread::id> request =
      executor.Submit<std::thread::id>([](std::stop_token) { return std::this_thread::get_id(); });
  ASSERT_TRUE(WaitUntilIdle(executor));
  auto outcome = request.Take();
  ASSERT_TRUE(outcome && outcome->value);
  EXPECT_NE(*outcome->value, std::this_thread::get_id());
}

TEST(JobExecutor, AJobDroppedBeforeItStartsNeverRunsAndLeavesTheQueueAtTheNextSubmission) {
  std::atomic<bool> droppedRan{false};
  auto capture = std::make_shared<int>(7);
  // Becomes expired only once every copy of the capture, including the job's own, has been
  // destroyed.
  std::weak_ptr<int> captureAlive = capture;
  Executor executor;

  Blocker blocker(executor);
  Request<int> dropped = executor.Submit<int>([&droppedRan, capture](std::stop_token) {
    droppedRan = true;
    return *capture;
  });
  // Afterwards the queued job holds the only reference to the capture.
  capture.reset();
  // Replacing the request with an empty one drops the queued job before the worker reaches it.
  dropped = Request<int>();
  // The worker is still held by the blocker, so only the submission itself can have removed the
  // dropped job (and with it everything the job holds) from the queue.
  Request<int> next = executor.Submit<int>([](std::stop_token) { return 2; });
  EXPECT_TRUE(captureAlive.expired());

  blocker.Release();
  ASSERT_TRUE(WaitUntilIdle(executor));
  EXPECT_FALSE(droppedRan.load());
  // A job dropped before starting stores no outcome, and the now empty request has none to hand
  // over.
  EXPECT_FALSE(dropped.Take().has_value());
  auto outcome = next.Take();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->value, 2);
}

TEST(JobExecutor, DroppingTheRequestStopsTheRunningJobAndTheWorkerGoesOn) {
  Gate started;
  Gate neverOpened;
  std::atomic<bool> sawStop{false};
  Executor executor;
  // The job stays in its wait until the stop arrives, then throws the cancellation error as a real
  // job would.
  Request<int> request = executor.Submit<int>([&](std::stop_token stop) -> int {
    started.Open();
    sawStop = !neverOpened.Wait(stop);
    throw core::OperationCancelled();
  });
  ASSERT_TRUE(started.WaitBounded());

  // Dropping the request while the job runs requests its stop, so the wait returns false.
  request = Request<int>();
  // The marker job running afterwards shows the worker survived the cancelled job's throw.
  ASSERT_TRUE(WaitUntilIdle(executor));
  EXPECT_TRUE(sawStop.load());
}

TEST(JobExecutor, AssigningANewRequestCancelsTheOldJobWhileAMovedRequestKeepsItsJob) {
  std::atomic<bool> replacedRan{false};
  Executor executor;

  Blocker blocker(executor);
  Request<int> request = executor.Submit<int>([&](std::stop_token) {
    replacedRan = true;
    return 1;
  });
  // Assigning over the request stops the first job while it is still queued behind the blocker, so
  // it never runs.
  request = executor.Submit<int>([](std::stop_token) { return 2; });
  // A move hands the job over without stopping it and leaves `request` empty.
  Request<int> moved = std::move(request);
  blocker.Release();
  ASSERT_TRUE(WaitUntilIdle(executor));

  EXPECT_FALSE(replacedRan.load());
  EXPECT_TRUE(request.Empty());
  auto outcome = moved.Take();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->value, 2);
}

TEST(JobExecutor, DestroyingTheExecutorStopsTheRunningJobWaitsForItAndDropsTheQueue) {
  Gate started;
  Gate neverOpened;
  std::atomic<bool> sawStop{false};
  std::atomic<bool> returned{false};
  std::atomic<bool> queuedRan{false};
  // Held by pointer so the test can destroy the executor while a job is running and another is
  // queued.
  auto executor = std::make_unique<Executor>();

  Request<int> running = executor->Submit<int>([&](std::stop_token stop) {
    started.Open();
    sawStop = !neverOpened.Wait(stop);
    returned = true;
    return 1;
  });
  Request<int> queued = executor->Submit<int>([&](std::stop_token) {
    queuedRan = true;
    return 2;
  });
  ASSERT_TRUE(started.WaitBounded());

  // Teardown stops the running job, waits for it to return and drops the queued one without
  // running it.
  executor.reset();
  EXPECT_TRUE(sawStop.load());
  EXPECT_TRUE(returned.load()) << "the executor went away before its running job returned";
  EXPECT_FALSE(queuedRan.load());
  // The running job returned 1, yet its stop was requested, so no outcome is stored.
  EXPECT_FALSE(running.Take().has_value()) << "a job stopped by shut-down reports nothing";
  EXPECT_FALSE(queued.Take().has_value());
}

TEST(JobExecutor, AnItemWithoutATaskOrWithAFailingTaskDoesNotStopTheWorker) {
  Executor executor;
  // A work item with no task at all.
  executor.Enqueue(Executor::WorkItem{});
  // A task that throws; the worker must carry on to the job submitted after it.
  executor.Enqueue(Executor::WorkItem{std::stop_source{}, [] { throw std::runtime_error("x"); }});
  Request<int> after = executor.Submit<int>([](std::stop_token) { return 3; });
  ASSERT_TRUE(WaitUntilIdle(executor));
  auto outcome = after.Take();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->value, 3);
}

TEST(JobRequest, HandsTheOutcomeOverOnceWithValueOrErrorAndRaisesTheErrorAgain) {
  constexpr const char* kFailure = "WAV file is damaged";
  Executor executor;
  Request<std::string> finished =
      executor.Submit<std::string>([](std::stop_token) { return std::string("PAD WARM"); });
  Request<std::string> failed = executor.Submit<std::string>(
      [kFailure](std::stop_token) -> std::string { throw std::runtime_error(kFailure); });
  ASSERT_TRUE(WaitUntilIdle(executor));

  auto value = finished.Take();
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->value, "PAD WARM");
  EXPECT_FALSE(value->error);
  // Take hands an outcome over once; a second call finds nothing.
  EXPECT_FALSE(finished.Take().has_value()) << "an outcome is handed over once";

  auto error = failed.Take();
  ASSERT_TRUE(error.has_value());
  EXPECT_FALSE(error->value.has_value());
  ASSERT_TRUE(error->error);
  try {
    // Raising the stored error again must give back the same exception type and message.
    std::rethrow_exception(error->error);
    ADD_FAILURE() << "the stored error was not raised";
  } catch (const std::runtime_error& raised) {
    EXPECT_STREQ(raised.what(), kFailure);
  }
  EXPECT_FALSE(failed.Take().has_value());
}

TEST(JobRequest, ADefaultRequestHoldsNoJob) {
  Request<int> request;
  EXPECT_TRUE(request.Empty());
  // An empty request has no job and so nothing to take.
  EXPECT_FALSE(request.Take().has_value());
}

// The wrapper every submitted job runs in, with the stop requested at each stage.
TEST(JobOutcome, IsStoredOnlyForAJobWhoseRequestStillWantsIt) {
  enum class Stop { Never, BeforeStart, WhileRunning };
  enum class Ends { Returns, ThrowsFailure, ThrowsCancelled };
  enum class Expect { Value, Failure, Cancelled, Nothing };
  struct Case {
    const char* name;
    Stop stop;
    Ends ends;
    Expect expect;
    bool jobCalled;
  };
  const Case cases[] = {
      {"finished", Stop::Never, Ends::Returns, Expect::Value, true},
      {"failed", Stop::Never, Ends::ThrowsFailure, Expect::Failure, true},
      {"cancellation error without a stop travels as an error", Stop::Never, Ends::ThrowsCancelled,
       Expect::Cancelled, true},
      {"dropped before start", Stop::BeforeStart, Ends::Returns, Expect::Nothing, false},
      {"dropped while running, then returned", Stop::WhileRunning, Ends::Returns, Expect::Nothing,
       true},
      {"dropped while running, then failed", Stop::WhileRunning, Ends::ThrowsFailure,
       Expect::Nothing, true},
      {"dropped while running, then cancelled", Stop::WhileRunning, Ends::ThrowsCancelled,
       Expect::Nothing, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // RunJob is called directly on a State with no executor, so the test decides exactly when the
    // stop is requested.
    State<int> state;
    bool called = false;
    auto job = [&](std::stop_token token) -> int {
      called = true;
      // Requesting the stop from inside the job stands for a request dropped while its job runs.
      if (c.stop == Stop::WhileRunning) state.stop.request_stop();
      // The token passed to the job reflects the State's stop source, set only when the case stops
      // it while running.
      EXPECT_EQ(token.stop_requested(), c.stop == Stop::WhileRunning);
      if (c.ends == Ends::ThrowsFailure) throw std::runtime_error("failed");
      if (c.ends == Ends::ThrowsCancelled) throw core::OperationCancelled();
      return 5;
    };
    // A stop requested before RunJob means the job is never called and no outcome is stored.
    if (c.stop == Stop::BeforeStart) state.stop.request_stop();
    RunJob(state, job);

    EXPECT_EQ(called, c.jobCalled);
    if (c.expect == Expect::Nothing) {
      EXPECT_FALSE(state.outcome.has_value());
      continue;
    }
    ASSERT_TRUE(state.outcome.has_value());
    const Outcome<int>& outcome = *state.outcome;
    EXPECT_EQ(outcome.value.has_value(), c.expect == Expect::Value);
    EXPECT_EQ(static_cast<bool>(outcome.error), c.expect != Expect::Value);
    if (c.expect == Expect::Value) {
      EXPECT_EQ(outcome.value, 5);
    }
    if (c.expect == Expect::Cancelled) {
      // With no stop requested, an OperationCancelled thrown by the job is kept as an ordinary
      // error for the caller to see.
      EXPECT_THROW(std::rethrow_exception(outcome.error), core::OperationCancelled);
    }
    if (c.expect == Expect::Failure) {
      EXPECT_THROW(std::rethrow_exception(outcome.error), std::runtime_error);
    }
  }
}

TEST(SharedExecutors, EachKindOfWorkHasOneExecutorWithAWorkerOfItsOwn) {
  struct Kind {
    const char* name;
    Executor& (*accessor)();
  };
  // Browser, file and learn work each have an accessor returning their shared executor.
  const Kind kinds[] = {
      {"browser", &BrowserExecutor}, {"file", &FileExecutor}, {"learn", &LearnExecutor}};
  std::set<const Executor*> executors;
  std::set<std::thread::id> workers;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    Executor& executor = kind.accessor();
    // The second call must return the same executor, so it is built once and shared.
    EXPECT_EQ(&executor, &kind.accessor()) << "built once, then the same one on every call";
    executors.insert(&executor);
    Request<std::thread::id> request = executor.Submit<std::thread::id>(
        [](std::stop_token) { return std::this_thread::get_id(); });
    ASSERT_TRUE(WaitUntilIdle(executor));
    auto outcome = request.Take();
    ASSERT_TRUE(outcome && outcome->value);
    workers.insert(*outcome->value);
  }
  // Three distinct executors with three distinct workers, none of them the test's own thread, show
  // that each kind of work gets a worker of its own.
  EXPECT_EQ(executors.size(), 3u);
  EXPECT_EQ(workers.size(), 3u);
  EXPECT_EQ(workers.count(std::this_thread::get_id()), 0u);
}

}  // namespace
}  // namespace vantorel::desktop::jobs
