#include "desktop/frame/auto_backup.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <fmt/core.h>

#include "app/backup/backup_schedule.hpp"
#include "desktop/frame/app_log.hpp"
#include "desktop/frame/command_handler.hpp"

namespace rv::desktop {
namespace {

// A failure that escapes as an exception (its locks are poisoned by then) must not end the
// program from a thread nobody waits for: it becomes the check's error.
app::AppResult<std::optional<app::BackupResult>> scheduled_backup(app::AppState& app, bool at_exit) {
  try {
    return app::run_scheduled_backup(app, at_exit);
  } catch (const std::exception& e) {
    return std::unexpected(unexpected_failure(&e));
  } catch (...) {
    return std::unexpected(unexpected_failure(nullptr));
  }
}

}  // namespace

void auto_backup_loop(std::filesystem::path log_path, std::weak_ptr<app::AppState> state,
                      std::chrono::milliseconds period) {
  for (;;) {
    // sleep_for sleeps on through interruptions by signals.
    std::this_thread::sleep_for(period);
    std::shared_ptr<app::AppState> app = state.lock();
    if (!app) return;
    auto ran = scheduled_backup(*app, /*at_exit=*/false);
    if (!ran) append_log_line(log_path, fmt::format("auto backup failed: {}", ran.error().message));
  }
}

void start_auto_backup_thread(const std::filesystem::path& log_path,
                              const std::shared_ptr<app::AppState>& state) {
  try {
    std::thread(auto_backup_loop, log_path, std::weak_ptr<app::AppState>(state), kAutoBackupPeriod).detach();
  } catch (const std::system_error& e) {
    fmt::print(stderr, "cannot start the automatic backup: {}\n", e.what());
    std::abort();
  }
}

void run_exit_backup(const BootState& boot) {
  if (!boot.boot_result) return;
  auto ran = scheduled_backup(**boot.boot_result, /*at_exit=*/true);
  if (!ran) append_log_line(boot.log_path, fmt::format("exit backup failed: {}", ran.error().message));
}

}  // namespace rv::desktop
