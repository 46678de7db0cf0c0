#include "desktop/frame/boot_state.hpp"

#include <mutex>

namespace rv::desktop {

namespace {
std::mutex registry_mutex;
std::shared_ptr<const BootState> registry;
}  // namespace

void install_boot_state(std::shared_ptr<const BootState> state) {
  std::lock_guard lock(registry_mutex);
  registry = std::move(state);
}

std::shared_ptr<const BootState> current_boot_state() {
  std::lock_guard lock(registry_mutex);
  return registry;
}

}  // namespace rv::desktop
