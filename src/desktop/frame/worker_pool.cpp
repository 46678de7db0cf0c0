#include "desktop/frame/worker_pool.hpp"

#include <algorithm>

namespace rv::desktop {

WorkerPool::WorkerPool(std::size_t threads) {
  workers_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void WorkerPool::spawn(Task task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void WorkerPool::run() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      task();
    } catch (...) {
      // Contained: the worker must survive a task that failed abnormally.
    }
  }
}

WorkerPool& command_pool() {
  // Never destroyed: a task still running at exit must not hold up the end of the program.
  static WorkerPool* pool =
      new WorkerPool(std::max<std::size_t>(4, std::thread::hardware_concurrency()));
  return *pool;
}

}  // namespace rv::desktop
