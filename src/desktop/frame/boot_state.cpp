/*
 * Holds the one shared BootState behind a mutex, with a flag that makes awaiting callers block
 * from begin_boot until install_boot_state.
 */
#include "desktop/frame/boot_state.hpp"

#include <condition_variable>
#include <mutex>

namespace rv::desktop {

namespace {
std::mutex registry_mutex;
std::condition_variable registry_changed;
std::shared_ptr<const BootState> registry;
bool boot_running = false;
}  // namespace

void install_boot_state(std::shared_ptr<const BootState> state) {
  {
    std::lock_guard lock(registry_mutex);
    // State and flag change under one lock, so a woken waiter finds the new state.
    registry = std::move(state);
    boot_running = false;
  }
  registry_changed.notify_all();
}

void begin_boot() {
  std::lock_guard lock(registry_mutex);
  boot_running = true;
}

std::shared_ptr<const BootState> awaited_boot_state() {
  std::unique_lock lock(registry_mutex);
  // Returns at once, perhaps with null, if begin_boot was not called.
  registry_changed.wait(lock, [] { return !boot_running; });
  return registry;
}

std::shared_ptr<const BootState> current_boot_state() {
  std::lock_guard lock(registry_mutex);
  return registry;
}

}  // namespace rv::desktop
