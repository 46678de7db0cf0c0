#pragma once
// A reply handed from one thread to another exactly once: the main thread's print work
// answers a command task that waits with a time limit. A reply that comes after the waiter
// gave up is kept by nobody and dropped with the last copy of the channel.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace rv::desktop {

template <class T>
class OneShot {
 public:
  static std::shared_ptr<OneShot> make() { return std::make_shared<OneShot>(); }

  // The first send counts; later ones are ignored.
  void send(T value) {
    {
      std::lock_guard lock(mutex_);
      if (value_) return;
      value_.emplace(std::move(value));
    }
    ready_.notify_all();
  }

  // The reply, or none when `deadline` passed first.
  std::optional<T> wait_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_until(lock, deadline, [&] { return value_.has_value(); })) return std::nullopt;
    return std::move(value_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<T> value_;
};

}  // namespace rv::desktop
