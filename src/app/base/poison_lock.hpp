#pragma once
// A value behind a blocking mutex that remembers a holder which failed abnormally: when an
// exception unwinds through a guard, the value may be half-changed, so the lock refuses
// every later holder for the rest of the run.
#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

namespace rv::app {

template <class T>
class LockGuard;

template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  bool poisoned() const { return poisoned_.load(std::memory_order_acquire); }

  // Waits for the lock; nullopt-like empty guard (operator bool false) when poisoned.
  LockGuard<T> lock();

 private:
  friend class LockGuard<T>;
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

// Move-only; releases on destruction or release(). Poisons its lock when released while an
// exception that began after the lock was taken is unwinding.
template <class T>
class LockGuard {
 public:
  LockGuard() = default;
  LockGuard(LockGuard&& other) noexcept
      : owner_(std::exchange(other.owner_, nullptr)), uncaught_(other.uncaught_) {}
  LockGuard& operator=(LockGuard&& other) noexcept {
    if (this != &other) {
      release();
      owner_ = std::exchange(other.owner_, nullptr);
      uncaught_ = other.uncaught_;
    }
    return *this;
  }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;
  ~LockGuard() { release(); }

  explicit operator bool() const { return owner_ != nullptr; }
  T& operator*() const { return owner_->value_; }
  T* operator->() const { return &owner_->value_; }

  void release() {
    if (!owner_) return;
    if (std::uncaught_exceptions() > uncaught_) owner_->poisoned_.store(true, std::memory_order_release);
    owner_->mutex_.unlock();
    owner_ = nullptr;
  }

 private:
  friend class Guarded<T>;
  explicit LockGuard(Guarded<T>* owner) : owner_(owner), uncaught_(std::uncaught_exceptions()) {}
  Guarded<T>* owner_ = nullptr;
  int uncaught_ = 0;
};

template <class T>
LockGuard<T> Guarded<T>::lock() {
  mutex_.lock();
  if (poisoned()) {
    mutex_.unlock();
    return LockGuard<T>{};
  }
  return LockGuard<T>{this};
}

}  // namespace rv::app
