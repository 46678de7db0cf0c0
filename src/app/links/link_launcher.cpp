/*
 * Keeps one process-wide launcher behind a mutex, which installing and launching both take.
 */
#include "app/links/link_launcher.hpp"

#include <mutex>

namespace rv::app {
namespace {

std::mutex& launcher_mutex() {
  static std::mutex mutex;
  return mutex;
}

LinkLauncher& installed() {
  static LinkLauncher launcher;
  return launcher;
}

}  // namespace

void install_link_launcher(LinkLauncher launcher) {
  std::lock_guard lock(launcher_mutex());
  installed() = std::move(launcher);
}

std::expected<void, std::string> launch_link(const std::string& link) {
  LinkLauncher launcher;
  {
    // Held only for the copy: the launcher runs unlocked, so it may install another launcher
    // without deadlock.
    std::lock_guard lock(launcher_mutex());
    launcher = installed();
  }
  if (!launcher) return std::unexpected(std::string("no link opener is installed"));
  return launcher(link);
}

}  // namespace rv::app
