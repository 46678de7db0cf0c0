#pragma once
// Changing the backup password and making a new recovery key. The master key never changes:
// only its wrapping is replaced, so every earlier file still opens with the secret that was in
// force when it was written.
#include <optional>
#include <string>
#include <string_view>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"

namespace rv::app {

// The typed secrets of the two commands, wiped when the record ends.
struct ChangeBackupPasswordArgs {
  ChangeBackupPasswordArgs() = default;
  ChangeBackupPasswordArgs(std::string password, std::string current)
      : password(std::move(password)), current(std::move(current)) {}
  ChangeBackupPasswordArgs(const ChangeBackupPasswordArgs&) = default;
  ChangeBackupPasswordArgs(ChangeBackupPasswordArgs&&) = default;
  ChangeBackupPasswordArgs& operator=(const ChangeBackupPasswordArgs&) = default;
  ChangeBackupPasswordArgs& operator=(ChangeBackupPasswordArgs&&) = default;
  ~ChangeBackupPasswordArgs();

  std::string password;  // the new one
  std::string current;   // the backup password in force, or the recovery key
};

struct BackupPasswordArgs {
  BackupPasswordArgs() = default;
  explicit BackupPasswordArgs(std::string password) : password(std::move(password)) {}
  BackupPasswordArgs(const BackupPasswordArgs&) = default;
  BackupPasswordArgs(BackupPasswordArgs&&) = default;
  BackupPasswordArgs& operator=(const BackupPasswordArgs&) = default;
  BackupPasswordArgs& operator=(BackupPasswordArgs&&) = default;
  ~BackupPasswordArgs();

  std::string password;
};

// For an actor who passed backup_manage: the new password (as typed) of at least 10 characters, else Validation
// "Backup password must be at least 10 characters"; the current backup password or the
// recovery key must open the stored wrapping, else Validation "That is not the current backup
// password or recovery key" (without it anyone with backup_manage could set a password of
// their own and carry off a readable copy). Then the password wrapping is replaced and
// "backup.password_changed" written, in one transaction.
AppResult<void> change_backup_password(AppState& app, const Actor& actor,
                                       const ChangeBackupPasswordArgs& args);

struct NewRecoveryKey {
  std::string recovery_key;
  std::optional<std::string> backup_error;  // the message of the backup that followed, if it failed
};

// For an actor who passed backup_manage: the owner ("make a new recovery key"); the backup password (not the
// recovery key) must open the password wrapping, else Validation "That is not the backup
// password". The recovery wrapping is replaced and "backup.recovery_key_replaced" written in
// one transaction; then a manual backup runs, whose failure does not fail the command.
AppResult<NewRecoveryKey> new_backup_recovery_key(AppState& app, const Actor& actor,
                                                  const BackupPasswordArgs& args);

}  // namespace rv::app
