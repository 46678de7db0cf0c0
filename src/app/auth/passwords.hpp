#pragma once
// Changing one's own password, and the temporary password an admin gives another account.
// The database lock is taken for the read and again for the write; hashing and checking run
// with no lock held. Both writes clear a sign-in lock-out.
#include <string>
#include <string_view>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "storage/crypto_error.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"

namespace rv::app {

// change_password's arguments.
struct PasswordChangeArgs {
  std::string old_password;  // "old"
  std::string new_password;  // "new"
};
// Any signed-in user, no permission (the row's guard is require_session: this is how a
// temporary password is replaced). The length rule comes before the current password is
// checked: Validation "password must be at least 8 characters", then "Current password is
// wrong" (counted by count_wrong_password), then, while the account must change its password,
// "Choose a new password, not the temporary one" for a new password equal to the current one.
// Sessions stay signed in.
AppResult<void> change_password(AppState& app, const Actor& actor, const PasswordChangeArgs& args);

// admin_reset_password's arguments.
struct ResetPasswordArgs {
  storage::RowId user_id;
  std::string temp;
};
// Behind the row's users_manage guard: the owner's account is refused for everybody ("The
// owner's password can only be changed by the owner (or by phone reset with support)");
// another admin needs the owner; then the length rule, the write with must_change_pw set, and
// every session of the account ends (even if that fails, the password stays saved).
AppResult<void> admin_reset_password(AppState& app, const Actor& actor, const ResetPasswordArgs& args);

// One transaction: set_user_password(hash, must_change_pw 0) and "auth.password_changed".
storage::StorageResult<void> write_password_change(storage::Db& db,
                                                   const storage::InstallIdentity& identity,
                                                   const storage::RowId& user_id,
                                                   std::string_view password_hash);

// One transaction: set_user_password(hash, must_change_pw 1) and "users.password_reset" by
// the admin.
storage::StorageResult<void> write_password_reset(storage::Db& db, const storage::RowId& admin_id,
                                                  const storage::InstallIdentity& identity,
                                                  const storage::RowId& user_id,
                                                  std::string_view password_hash);

}  // namespace rv::app
