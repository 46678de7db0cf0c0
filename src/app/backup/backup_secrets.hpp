#pragma once
// Changing the backup password and making a new recovery key. The master key never changes:
// only its wrapping is replaced, so every earlier file still opens with the secret that was in
// force when it was written. Typed secrets are wiped after use by the caller's owner.
#include <optional>
#include <string>
#include <string_view>

#include "app/frame/app_error.hpp"
#include "app/frame/app_state.hpp"

namespace rv::app {

// backup_manage; the new password (as typed) of at least 10 characters, else Validation
// "Backup password must be at least 10 characters"; the current backup password or the
// recovery key must open the stored wrapping, else Validation "That is not the current backup
// password or recovery key" (without it anyone with backup_manage could set a password of
// their own and carry off a readable copy). Then the password wrapping is replaced and
// "backup.password_changed" written, in one transaction.
AppResult<void> change_backup_password(AppState& app, std::string_view token,
                                       std::string_view current, std::string_view password);

struct NewRecoveryKey {
  std::string recovery_key;
  std::optional<std::string> backup_error;  // the message of the backup that followed, if it failed
};

// backup_manage, then the owner ("make a new recovery key"); the backup password (not the
// recovery key) must open the password wrapping, else Validation "That is not the backup
// password". The recovery wrapping is replaced and "backup.recovery_key_replaced" written in
// one transaction; then a manual backup runs, whose failure does not fail the command.
AppResult<NewRecoveryKey> new_backup_recovery_key(AppState& app, std::string_view token,
                                                  std::string_view password);

}  // namespace rv::app
