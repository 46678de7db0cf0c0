#pragma once
// The guards built on the session check: the permission guard that opens nearly every
// command, the owner guard of owner-only actions, and the refusal of everything but the
// password change while an account still carries a temporary password.
#include <string_view>

#include "app/auth/permissions.hpp"
#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "storage/users/user.hpp"

namespace rv::app {

// Forbidden "You don't have permission to do this".
AppError permission_error();
// Forbidden "Change your password first".
AppError change_password_first_error();

// Whether the actor's roles grant the permission.
bool actor_has_permission(const Actor& actor, Permission permission);
// Whether the actor's main role or an extra role is admin.
bool actor_is_admin(const Actor& actor);

// Refuses with change_password_first_error while the actor's account must change its
// password (a temporary password set by an admin, or a new account). Reads the account's
// flag under the database lock, so it always follows the stored row. Only sign-in, sign-out,
// lock, unlock, `me` and the password change skip it.
AppResult<void> require_password_settled(AppState& app, const Actor& actor);

// require_session, then require_password_settled.
AppResult<Actor> require_settled_session(AppState& app, std::string_view token);

// require_session (its errors unchanged, so a locked session answers Locked whatever the
// roles), then require_password_settled, then the permission: permission_error when no role
// of the session grants it. Writes nothing but the session's last_seen.
AppResult<Actor> require_permission(AppState& app, std::string_view token, Permission permission);

// require_permission's session checks, then the sales-view rule: bills are hidden only from a
// store user whose every extra role is store too; else permission_error.
AppResult<Actor> require_sales_view(AppState& app, std::string_view token);
// require_permission's session checks, then the purchases-view rule: the main role or an
// extra role is admin or store; else permission_error.
AppResult<Actor> require_purchases_view(AppState& app, std::string_view token);

// The account as stored now, read under the database lock and released before answering; a
// load failure mapped ("user not found" for a missing or removed account).
AppResult<storage::User> load_user(AppState& app, const storage::RowId& id);

// Loads the actor's account under the database lock (a load failure mapped, e.g. "user not
// found" for a removed account); not the owner: Forbidden "Only the owner can {action}".
AppResult<void> require_owner(AppState& app, const Actor& actor, std::string_view action);
// The same on a connection whose lock the caller already holds.
AppResult<void> require_owner_locked(storage::Db& db, const Actor& actor, std::string_view action);

}  // namespace rv::app
