/*
 * Changes a staff password in two ways: by the account's own user, who proves the current one, or
 * by an admin, who sets a temporary one. Both check the length, hash with no database lock held,
 * and then lock just for the write. They share one audited write and differ in who is recorded as
 * the actor, the action name and whether the account must change its password afterwards. A reset
 * also ends the account's sessions, while a user's own change leaves them alone.
 */
#include "app/auth/passwords.hpp"

#include <nlohmann/json.hpp>

#include "app/auth/access.hpp"
#include "app/auth/password_hash.hpp"
#include "app/auth/sessions.hpp"
#include "app/auth/wrong_passwords.hpp"
#include "app/base/guards.hpp"
#include "app/base/mapped.hpp"
#include "domain/checks.hpp"
#include "domain/try.hpp"
#include "storage/audit.hpp"
#include "storage/users/user_store.hpp"

namespace rv::app {
namespace {

using storage::set_user_password;
using storage::User;
using storage::user_entity;

AppResult<void> check_length(std::string_view password) {
  auto ok = domain::check_password_length(password);
  if (!ok) return std::unexpected(domain_error_bare(ok.error()));
  return {};
}

// The update runs inside write_audited, which ties it to the entry naming the actor, the action
// and the account concerned.
storage::StorageResult<void> write_password(storage::Db& db, const storage::RowId& actor_id,
                                            const storage::InstallIdentity& identity,
                                            const storage::RowId& user_id,
                                            std::string_view password_hash, bool must_change,
                                            std::string_view action) {
  return storage::write_audited(
      db, {actor_id, std::string(action), user_entity(user_id)},
      [&](storage::Db& db) { return set_user_password(db, identity, user_id, password_hash, must_change); });
}

}  // namespace

storage::StorageResult<void> write_password_change(storage::Db& db,
                                                   const storage::InstallIdentity& identity,
                                                   const storage::RowId& user_id,
                                                   std::string_view password_hash) {
  // The user is both actor and subject here. The false clears the must-change flag, which lets
  // require_password_settled pass again.
  return write_password(db, user_id, identity, user_id, password_hash, false,
                        "auth.password_changed");
}

storage::StorageResult<void> write_password_reset(storage::Db& db, const storage::RowId& admin_id,
                                                  const storage::InstallIdentity& identity,
                                                  const storage::RowId& user_id,
                                                  std::string_view password_hash) {
  // The true marks the password as temporary, so require_password_settled refuses the account's
  // commands until its user picks a new one.
  return write_password(db, admin_id, identity, user_id, password_hash, true,
                        "users.password_reset");
}

AppResult<void> change_password(AppState& app, const Actor& actor, const PasswordChangeArgs& args) {
  const std::string_view current_password = args.old_password;
  const std::string_view new_password = args.new_password;
  // The cheap check comes first, so a password of the wrong length costs neither a database read
  // nor a slow hash, and is not counted as a wrong password.
  RV_TRY(check_length(new_password));
  RV_ASSIGN(User user, load_user(app, actor.user_id));
  if (!check_password_hash(current_password, user.password_hash)) {
    return std::unexpected(count_wrong_password(app, actor.token, actor.user_id,
                                                validation_error("Current password is wrong")));
  }
  forget_wrong_passwords(actor.token);
  // Otherwise the temporary password an admin gave could simply be kept.
  if (user.must_change_pw && new_password == current_password) {
    return std::unexpected(validation_error("Choose a new password, not the temporary one"));
  }
  auto hash = make_password_hash(new_password);
  if (!hash) return std::unexpected(crypto_error_to_app_error(hash.error()));
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto written = write_password_change(*db, actor.identity, actor.user_id, *hash);
  unlock_db(std::move(db));
  return read_or_map(std::move(written));
}

AppResult<void> admin_reset_password(AppState& app, const Actor& actor, const ResetPasswordArgs& args) {
  const storage::RowId& user_id = args.user_id;
  const std::string_view temporary = args.temp;
  RV_ASSIGN(User target, load_user(app, user_id));
  // Tested before the role, so this refusal also meets owners who try to reset themselves; they
  // use change_password, which asks for the current password.
  if (target.is_owner) {
    return std::unexpected(AppError::forbidden(
        "The owner's password can only be changed by the owner (or by phone reset with support)"));
  }
  // An admin's password needs the owner. For other roles nothing more is asked of the actor here.
  if (target.role == domain::Role::Admin) {
    RV_TRY(require_owner(app, actor, "reset an admin's password"));
  }
  RV_TRY(check_length(temporary));
  auto hash = make_password_hash(temporary);
  if (!hash) return std::unexpected(crypto_error_to_app_error(hash.error()));
  {
    RV_ASSIGN(DbGuard db, lock_db(app));
    // A failed write returns from here, so the account's sessions stay open while its old password
    // still stands.
    RV_TRY(read_or_map(write_password_reset(*db, actor.user_id, actor.identity, user_id, *hash)));
    unlock_db(std::move(db));
  }
  // Runs after the write and with the database lock released, so sessions opened under the old
  // password do not outlive it.
  return end_user_sessions(app, user_id);
}

}  // namespace rv::app
