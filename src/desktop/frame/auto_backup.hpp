#pragma once
// The backups that run by themselves: one detached thread asks the schedule every 300 seconds
// whether a daily backup or a snapshot is due, and the program's end takes the exit backup.
// Their failures are answered to nobody: they go to the log (and the run records its own).
#include <chrono>
#include <filesystem>
#include <memory>

#include "app/base/app_state.hpp"
#include "desktop/frame/boot_state.hpp"

namespace rv::desktop {

inline constexpr std::chrono::milliseconds kAutoBackupPeriod{300'000};

// Sleeps a period, then, while the state still exists, runs one regular scheduled check and
// logs a failure as "auto backup failed: {}"; the state is held only during the check, and the
// thread ends once it is gone. The first check comes one period after the start.
void auto_backup_loop(std::filesystem::path log_path, std::weak_ptr<app::AppState> state,
                      std::chrono::milliseconds period = kAutoBackupPeriod);

// The loop on a detached thread of its own; a thread the system cannot start stops the program.
void start_auto_backup_thread(const std::filesystem::path& log_path,
                              const std::shared_ptr<app::AppState>& state);

// The exit event: after a successful start, the scheduled backup with the at-exit flag on the
// calling (main) thread; a failure is logged as "exit backup failed: {}". Nothing after a
// failed start.
void run_exit_backup(const BootState& boot);

}  // namespace rv::desktop
