/*
 * Hands out the guards over the shared state, turning a poisoned lock into an Internal error, and
 * resolves a session token into the acting user. The session check loads the settings before it
 * takes the sessions lock, so no settings read runs while other commands wait for that table.
 */
#include "app/base/guards.hpp"

#include "domain/dates.hpp"
#include "storage/meta.hpp"

namespace rv::app {

AppResult<DbGuard> lock_db(AppState& app) {
  auto guard = app.db.lock();
  if (!guard) return std::unexpected(AppError::internal("database lock poisoned"));
  return guard;
}

// Nothing is moved here: release() empties the caller's own guard, whose destructor then finds no
// owner and does nothing.
void unlock_db(DbGuard&& guard) { guard.release(); }

AppResult<SessionsGuard> lock_sessions(AppState& app) {
  auto guard = app.sessions.lock();
  if (!guard) return std::unexpected(AppError::internal("session lock poisoned"));
  return guard;
}

AppResult<PendingResetGuard> lock_pending_reset(AppState& app) {
  auto guard = app.pending_reset.lock();
  if (!guard) return std::unexpected(AppError::internal("lock"));
  return guard;
}

AppResult<Actor> require_session(AppState& app, std::string_view token) {
  return require_session_at(app, token, domain::now_ms());
}

AppResult<Actor> require_session_at(AppState& app, std::string_view token, std::int64_t now_ms) {
  auto settings = load_settings(app);
  if (!settings) return std::unexpected(std::move(settings.error()));
  const std::int64_t idle_limit_ms = static_cast<std::int64_t>(settings->idle_minutes) * 60000;

  auto sessions = lock_sessions(app);
  if (!sessions) return std::unexpected(std::move(sessions.error()));
  auto found = (*sessions)->find(token);
  if (found == (*sessions)->end()) return std::unexpected(AppError::unauthenticated("Please sign in"));
  Session& session = found->second;
  // With 5 idle minutes the limit is 300000 ms: a gap of 300000 passes, 300001 locks. A clock set
  // back gives a negative gap, which passes.
  if (session.locked || now_ms - session.last_seen > idle_limit_ms) {
    session.locked = true;
    return std::unexpected(AppError::locked("Screen locked \u2014 enter your password"));
  }
  session.last_seen = now_ms;
  // A copy, so the actor stays usable after the sessions lock is released.
  Actor actor{session.extra_roles, app.identity, session.user_id, session.role, found->first};
  actor.identity.created_by = session.user_id;
  return actor;
}

}  // namespace rv::app
