#include "desktop/host/jobs.h"

#include <system_error>

namespace vantorel::desktop::jobs {

Executor::Executor() {
  try {
    worker = std::jthread([this](std::stop_token token) { Run(std::move(token)); });
  } catch (const std::system_error& error) {
    // The standard libraries word this failure differently; callers see one text everywhere.
    throw std::system_error(error.code(), kThreadStartFailedMessage);
  }
}

Executor::~Executor() {
  Shutdown();
  worker.request_stop();
  if (worker.joinable()) worker.join();
}

void Executor::Enqueue(WorkItem item) {
  // Dropped items are destroyed after the lock is released: their tasks own the jobs' captures,
  // whose destructors must not run under the queue's lock.
  std::deque<WorkItem> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = queue.begin(); it != queue.end();) {
      if (it->stop.stop_requested()) {
        dropped.push_back(std::move(*it));
        it = queue.erase(it);
      } else {
        ++it;
      }
    }
    if (stopping) {
      item.stop.request_stop();
      dropped.push_back(std::move(item));
      return;
    }
    queue.push_back(std::move(item));
  }
  wake.notify_one();
}

void Executor::Run(std::stop_token token) {
  while (!token.stop_requested()) {
    WorkItem item;
    {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait(lock, token, [this] { return !queue.empty(); });
      if (queue.empty()) return;
      item = std::move(queue.front());
      queue.pop_front();
      current = item.stop;
    }
    if (item.stop.stop_requested()) continue;
    try {
      item.task();
    } catch (...) {
      // Submitted jobs never throw here: their wrapper hands every error to the request. Only a
      // raw item (an empty task, or one that throws) can, and it has no one to report to;
      // letting it escape would end the host process, so the worker goes on with the next item.
    }
  }
}

void Executor::Shutdown() {
  std::deque<WorkItem> cancelled;
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
    current.request_stop();
    for (WorkItem& item : queue) item.stop.request_stop();
    cancelled.swap(queue);
  }
  worker.request_stop();
  // Taking the lock once more means the worker is either waiting (and is woken below) or has
  // not yet tested the queue; it cannot miss the wake between its test and its wait.
  { std::lock_guard<std::mutex> lock(mutex); }
  wake.notify_all();
  if (worker.joinable()) worker.join();
}

Executor& BrowserExecutor() {
  static Executor executor;
  return executor;
}

Executor& FileExecutor() {
  static Executor executor;
  return executor;
}

Executor& LearnExecutor() {
  static Executor executor;
  return executor;
}

}  // namespace vantorel::desktop::jobs
