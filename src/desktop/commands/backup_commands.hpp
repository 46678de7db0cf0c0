#pragma once
// The backup screen and the first-run restore. inspect_backup and restore_fresh need no
// session, and also serve a start that failed before the database opened (a reset keyring,
// say), so that the shop can still restore from the first-run screen; they read their
// arguments and answer by themselves.
#include "app/backup/backup_commands.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

namespace detail {

// Reads In, then runs `body(boot, in)`, which answers the boot error itself where it cannot
// go on without the application state.
template <class In, class Out, class Body>
void serve_first_run(HandCall<In, Out>& call, Body&& body) {
  auto boot = boot_state_for_command();
  if (!boot) return call.fail(app::AppError::internal("start-up has not run"));
  auto in = call.arguments();
  if (!in) return call.refuse(in.error());
  call.run(*boot, Logging::Internal, [&] { return body(*boot, *in); });
}

}  // namespace detail

inline void inspect_backup(HandCall<app::BackupPathArgs, app::Manifest>&& call) {
  detail::serve_first_run(
      call, [](const BootState& boot, const app::BackupPathArgs& in) -> app::AppResult<app::Manifest> {
        if (!boot.boot_result && !boot.restore_without_database) return std::unexpected(boot.boot_result.error());
        return app::inspect_backup(in);
      });
}

inline void restore_fresh(HandCall<app::BackupFileArgs, app::Manifest>&& call) {
  detail::serve_first_run(
      call, [](const BootState& boot, const app::BackupFileArgs& in) -> app::AppResult<app::Manifest> {
        if (boot.boot_result) return app::restore_fresh_install(**boot.boot_result, in.path, in.secret);
        // No database to ask for its users: nobody can sign in to this installation.
        if (const auto& room = boot.restore_without_database) {
          return app::restore_to_staging(room->data_dir, *room->secrets, in.path, in.secret);
        }
        return std::unexpected(boot.boot_result.error());
      });
}

inline constexpr CommandRow kBackupCommands[] = {
    command<&app::backup_status>("backup_status", needs(Permission::BackupManage)),
    command<&app::backup_alerts>("backup_alerts", needs(Permission::BackupManage)),
    command<&app::test_backup>("test_backup", needs(Permission::BackupManage)),
    command<&app::run_backup>("run_backup", needs(Permission::BackupManage)),
    command<&app::change_backup_password>("change_backup_password", needs(Permission::BackupManage)),
    command<&app::new_backup_recovery_key>("new_backup_recovery_key", needs(Permission::BackupManage)),
    handwritten<&inspect_backup>("inspect_backup"),
    handwritten<&restore_fresh>("restore_fresh"),
    command<&app::stage_restore>("stage_restore", needs(Permission::BackupManage)),
    command<&app::backup_after_close>("backup_after_close", needs(Permission::DayClose)),
};

}  // namespace rv::desktop::commands
