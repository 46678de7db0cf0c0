#pragma once
// A fixed pool of worker threads running command tasks in arrival order per worker. A task
// that throws is contained: the worker carries on with the next one.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rv::desktop {

using Task = std::move_only_function<void()>;

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads);
  // Finishes the queued tasks, then joins the workers.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void spawn(Task task);
  std::size_t size() const { return workers_.size(); }

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// The command pool: made on first use with one worker per hardware thread (at least 4) and
// kept until the program ends.
WorkerPool& command_pool();

}  // namespace rv::desktop
