#pragma once
// The only ways a command reaches the shared connection and the sessions table, and the
// session check that nearly every command passes first (its idle limit comes from the shop
// settings, through load_settings of app/settings/shop_settings.hpp).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/settings/shop_settings.hpp"
#include "domain/enums.hpp"
#include "storage/identity.hpp"

namespace rv::app {

using DbGuard = LockGuard<storage::Db>;
using SessionsGuard = LockGuard<SessionTable>;
using PendingResetGuard = LockGuard<std::optional<std::string>>;

// Waits for the database lock; Internal "database lock poisoned" once a holder failed
// abnormally. Use the guard as the connection: `(*guard).execute(…)` or `guard->execute(…)`.
AppResult<DbGuard> lock_db(AppState& app);
// Releases early (the guard's destructor does the same). Poisons the lock when an exception
// that began after lock_db is unwinding.
void unlock_db(DbGuard&& guard);
// Waits for the sessions lock; Internal "session lock poisoned".
AppResult<SessionsGuard> lock_sessions(AppState& app);
// The pending support-reset challenge; Internal "lock" when poisoned.
AppResult<PendingResetGuard> lock_pending_reset(AppState& app);

// The signed-in user as a command sees it: stamps row writes and audit entries.
struct Actor {
  std::vector<domain::Role> extra_roles;
  storage::InstallIdentity identity;  // created_by = user_id
  storage::RowId user_id;
  domain::Role role = domain::Role::Cashier;
  std::string token;  // the session's: what is counted per session (wrong passwords)
};

// Reads the settings (for idle_minutes), then under the sessions lock: an unknown token is
// Unauthenticated "Please sign in"; a locked session, or one idle longer than idle_minutes
// (exactly the limit still passes), becomes locked and answers Locked "Screen locked — enter
// your password" without moving last_seen; otherwise last_seen = now and the Actor.
AppResult<Actor> require_session(AppState& app, std::string_view token);
// The same at a given time (UTC ms; require_session uses domain::now_ms), for tests of the
// idle boundary.
AppResult<Actor> require_session_at(AppState& app, std::string_view token, std::int64_t now_ms);

}  // namespace rv::app
