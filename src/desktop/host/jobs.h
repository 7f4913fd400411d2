#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

// Slow editor work (folder scans, patch loads and tag saves, learning) runs on background
// workers so the message thread never blocks. The message thread submits a job, keeps the
// returned request and polls it from a timer; dropping the request cancels the job.
namespace vantorel::desktop::jobs {

inline constexpr const char* kThreadStartFailedMessage = "thread constructor failed";

// What one finished job produced: exactly one of `value` and `error` is set.
template <typename T>
struct Outcome {
  std::optional<T> value;
  std::exception_ptr error;
};

// Shared by a job and its request. The job's stop source lives here so that dropping the
// request reaches both a queued item and a running job.
template <typename T>
struct State {
  std::stop_source stop;
  std::mutex mutex;                   // guards `outcome` only
  std::optional<Outcome<T>> outcome;  // empty until the job stores its outcome
};

// Runs one job for its request: nothing at all when the request was dropped before the job
// started; otherwise the job's value or error, kept only if the request still wants it, so a
// cancelled job (whose cancellation error is just another exception here) never reports back.
template <typename T, typename Job>
void RunJob(State<T>& state, Job& job) {
  if (state.stop.stop_requested()) return;
  Outcome<T> outcome = [&]() -> Outcome<T> {
    try {
      return {job(state.stop.get_token()), nullptr};
    } catch (...) {
      return {std::nullopt, std::current_exception()};
    }
  }();
  if (state.stop.stop_requested()) return;
  std::lock_guard<std::mutex> lock(state.mutex);
  state.outcome = std::move(outcome);
}

// The caller's handle on one submitted job. Destroying it or assigning another request to it
// cancels the job it held.
template <typename T>
class Request {
 public:
  Request() = default;
  explicit Request(std::shared_ptr<State<T>> shared) : state(std::move(shared)) {}
  Request(Request&& other) noexcept = default;
  Request& operator=(Request&& other) noexcept {
    if (this != &other) {
      Cancel();
      state = std::move(other.state);
    }
    return *this;
  }
  ~Request() { Cancel(); }

  // True for a default request or one that was moved from: there is no job to poll.
  bool Empty() const noexcept { return state == nullptr; }

  // The finished job's outcome, handed over once; nothing while the job has not finished.
  std::optional<Outcome<T>> Take() {
    if (!state) return std::nullopt;
    std::lock_guard<std::mutex> lock(state->mutex);
    std::optional<Outcome<T>> taken = std::move(state->outcome);
    state->outcome.reset();
    return taken;
  }

 private:
  void Cancel() noexcept {
    if (!state) return;
    state->stop.request_stop();
    state.reset();
  }

  std::shared_ptr<State<T>> state;
};

// A queue of jobs run one at a time, in submission order, by one worker thread of its own.
class Executor {
 public:
  struct WorkItem {
    std::stop_source stop{std::nostopstate};  // may stay empty: such an item is never purged
    std::function<void()> task;
  };

  Executor();
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;
  Executor(Executor&&) = delete;
  Executor& operator=(Executor&&) = delete;

  // Queues an item (any thread). After shut-down the item is cancelled and dropped unrun.
  void Enqueue(WorkItem item);

  // Queues `job`, called on the worker with the job's stop token and returning a T. Dropping the
  // request does not wait for a running job, so the job must own (capture by value) whatever
  // it reads.
  template <typename T, typename Job>
  Request<T> Submit(Job job) {
    static_assert(std::is_invocable_r_v<T, Job&, std::stop_token>,
                  "a job takes a std::stop_token and returns the request's result type");
    auto state = std::make_shared<State<T>>();
    WorkItem item;
    item.stop = state->stop;
    item.task = [state, job = std::move(job)]() mutable { RunJob(*state, job); };
    Enqueue(std::move(item));
    return Request<T>(std::move(state));
  }

 private:
  void Shutdown();
  void Run(std::stop_token token);

  std::mutex mutex;  // guards `queue`, `current` and `stopping`
  std::condition_variable_any wake;
  std::deque<WorkItem> queue;
  std::stop_source current;  // the running job's, or the last one's
  bool stopping = false;
  std::jthread worker;
};

// The process-wide executors, one per kind of work so that a long learn never delays a patch
// load. Each is built on first use and shut down at process exit.
Executor& BrowserExecutor();  // patch-folder index scans
Executor& FileExecutor();     // patch file loads and tag saves
Executor& LearnExecutor();    // learning a patch from a recording

}  // namespace vantorel::desktop::jobs
