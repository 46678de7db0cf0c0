/*
 * Moves the owner flag from the acting owner to another account once the actor has proved both
 * ownership and password. The checks run one after another, each load taking and releasing the
 * database lock by itself, so the slow password check runs between locks. The final write locks
 * again and changes both flags together with the audit entry.
 */
#include "app/auth/ownership.hpp"

#include <nlohmann/json.hpp>

#include "app/auth/access.hpp"
#include "app/auth/password_hash.hpp"
#include "app/auth/wrong_passwords.hpp"
#include "app/base/guards.hpp"
#include "app/base/mapped.hpp"
#include "domain/try.hpp"
#include "storage/audit.hpp"
#include "storage/users/user_store.hpp"

namespace rv::app {

using storage::User;
using storage::user_entity;

storage::StorageResult<void> write_owner_transfer(storage::Db& db, const OwnerTransfer& t) {
  return storage::write_audited(
      db, {t.owner_id, "users.owner_transfer", user_entity(t.new_owner_id)},
      [&](storage::Db& db) -> storage::StorageResult<void> {
        // A failure here returns before the second update, so the new owner is not set while the
        // old flag could not be cleared.
        RV_TRY(storage::set_user_owner(db, t.identity, t.owner_id, false));
        return storage::set_user_owner(db, t.identity, t.new_owner_id, true);
      });
}

AppResult<void> transfer_ownership(AppState& app, const Actor& actor, const TransferArgs& args) {
  const storage::RowId& new_owner_id = args.to_user_id;
  const std::string_view password = args.password;
  RV_TRY(require_owner(app, actor, "hand over ownership"));
  RV_ASSIGN(User own, load_user(app, actor.user_id));
  if (!check_password_hash(password, own.password_hash)) {
    return std::unexpected(
        count_wrong_password(app, actor.token, actor.user_id, validation_error("Your password is wrong")));
  }
  // The tally is cleared as soon as the password proves right, even if the target is refused
  // below.
  forget_wrong_passwords(actor.token);
  RV_ASSIGN(User target, load_user(app, new_owner_id));
  // Tested before the role, so owners who name themselves get this answer whatever their role.
  if (target.id == actor.user_id) return std::unexpected(validation_error("You are already the owner"));
  if (target.role != domain::Role::Admin || !target.active) {
    return std::unexpected(validation_error(
        "Ownership can only go to an active admin — make them an admin first"));
  }
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto written = write_owner_transfer(*db, {actor.user_id, actor.identity, new_owner_id});
  unlock_db(std::move(db));
  return read_or_map(std::move(written));
}

}  // namespace rv::app
