/*
 * Turns a session token into an actor and decides what that actor may do. The token guards are
 * layered: the session check, then the password-change flag, then a role rule, and the first
 * failure goes back to the caller as it is. Role rules judge the roles carried by the actor, while
 * the owner check and the password flag read the stored account. Functions that lock the database
 * themselves hold it just for that read.
 */
#include "app/auth/access.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "app/base/mapped.hpp"
#include "domain/try.hpp"
#include "storage/users/user_store.hpp"

namespace rv::app {

using storage::get_user;
using storage::read_must_change_pw;
using storage::User;

AppError permission_error() { return AppError::forbidden("You don't have permission to do this"); }

AppError change_password_first_error() {
  return AppError::forbidden("Change your password first");
}

bool actor_has_permission(const Actor& actor, Permission permission) {
  return role_has_permission(actor.role, actor.extra_roles, permission);
}

bool actor_is_admin(const Actor& actor) {
  return actor.role == domain::Role::Admin ||
         std::ranges::find(actor.extra_roles, domain::Role::Admin) != actor.extra_roles.end();
}

AppResult<void> require_password_settled(AppState& app, const Actor& actor) {
  RV_ASSIGN(DbGuard db, lock_db(app));
  // A removed account keeps no session for long (removal ends them); its command fails on
  // its own terms.
  RV_ASSIGN(const bool must_change, read_or_map(read_must_change_pw(*db, actor.user_id)));
  unlock_db(std::move(db));
  if (must_change) return std::unexpected(change_password_first_error());
  return {};
}

AppResult<Actor> require_settled_session(AppState& app, std::string_view token) {
  // The session comes first because it supplies the user id by which the password flag is looked
  // up.
  RV_ASSIGN(Actor actor, require_session(app, token));
  RV_TRY(require_password_settled(app, actor));
  return actor;
}

AppResult<Actor> require_permission(AppState& app, std::string_view token,
                                    Permission permission) {
  RV_ASSIGN(Actor actor, require_settled_session(app, token));
  if (!actor_has_permission(actor, permission)) return std::unexpected(permission_error());
  return actor;
}

AppResult<Actor> require_sales_view(AppState& app, std::string_view token) {
  RV_ASSIGN(Actor actor, require_settled_session(app, token));
  // all_of is true for an empty list, so a Store user without extra roles is refused. Store with
  // an extra Cashier role passes, and so does Cashier with an extra Store role, since the main
  // role is then not Store.
  const bool only_store = actor.role == domain::Role::Store &&
                          std::ranges::all_of(actor.extra_roles, [](domain::Role r) { return r == domain::Role::Store; });
  if (only_store) return std::unexpected(permission_error());
  return actor;
}

AppResult<Actor> require_purchases_view(AppState& app, std::string_view token) {
  RV_ASSIGN(Actor actor, require_settled_session(app, token));
  // Those who buy see suppliers and bills: the purchases_write row of the matrix (admin, store).
  if (!actor_has_permission(actor, Permission::PurchasesWrite)) {
    return std::unexpected(permission_error());
  }
  return actor;
}

AppResult<User> load_user(AppState& app, const storage::RowId& id) {
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto user = get_user(*db, id);
  unlock_db(std::move(db));
  return read_or_map(std::move(user));
}

AppResult<void> require_owner_locked(storage::Db& db, const Actor& actor,
                                     std::string_view action) {
  // Ownership is taken from the stored row and not from the actor, so a transfer counts at the
  // next check even though the sessions of both accounts go on.
  RV_ASSIGN(const User user, read_or_map(get_user(db, actor.user_id)));
  if (!user.is_owner) {
    return std::unexpected(AppError::forbidden(fmt::format("Only the owner can {}", action)));
  }
  return {};
}

// The action completes the refusal sentence: "hand over ownership" gives "Only the owner can hand
// over ownership".
AppResult<void> require_owner(AppState& app, const Actor& actor, std::string_view action) {
  RV_ASSIGN(DbGuard db, lock_db(app));
  auto owner = require_owner_locked(*db, actor, action);
  unlock_db(std::move(db));
  return owner;
}

}  // namespace rv::app
