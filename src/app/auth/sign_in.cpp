/*
 * Takes a user from name and password to a live session, and from there through the screen lock,
 * unlock and sign-out. A sign-in reads the account, checks the password with no lock held, then
 * writes either the failure or the success in its own transaction, which looks at the row again;
 * only a recorded success leads to a token in the sessions table. The account's row holds the
 * lock-out shared by its sign-ins, while wrong passwords at unlock are counted by session token.
 */
#include "app/auth/sign_in.hpp"

#include <nlohmann/json.hpp>

#include "app/auth/access.hpp"
#include "app/auth/password_hash.hpp"
#include "app/auth/sessions.hpp"
#include "app/auth/wrong_passwords.hpp"
#include "app/base/guards.hpp"
#include "app/base/mapped.hpp"
#include "app/base/transaction.hpp"
#include "domain/dates.hpp"
#include "domain/try.hpp"
#include "domain/unicode.hpp"
#include "storage/audit.hpp"
#include "storage/users/user_store.hpp"

namespace rv::app {
namespace {

using storage::AuditEntity;
using storage::count_login_failure;
using storage::find_user_by_username;
using storage::LoginFailureCount;
using storage::read_user_sign_in_state;
using storage::set_login_failures;
using storage::StorageResult;
using storage::User;
using storage::user_entity;

AppError locked_out_error() {
  return AppError::locked("Too many wrong attempts. Try again in 5 minutes.");
}
AppError disabled_error() { return AppError::forbidden("This account is disabled"); }
AppError please_sign_in_error() { return AppError::unauthenticated("Please sign in"); }
AppError wrong_password_error() { return AppError::unauthenticated("Wrong password"); }

}  // namespace

AppError wrong_credentials_error() {
  return AppError::unauthenticated("Wrong username or password");
}

StorageResult<LoginGate> write_login_success(storage::Db& db, const storage::RowId& user_id,
                                             std::int64_t now_ms) {
  return storage::write_audited(
      db, {user_id, "auth.login", user_entity(user_id)},
      [&](storage::Db& db, storage::AuditNote& note) -> StorageResult<LoginGate> {
        // The caller's copy of the account dates from before the password check, which ran
        // unlocked, so the decision rests on this fresh read. The gates run from removed to locked
        // to disabled, so an account both locked and disabled answers LockedOut.
        RV_ASSIGN(auto state, read_user_sign_in_state(db, user_id));
        const auto gate = [&]() -> std::optional<LoginGate> {
          if (!state || state->removed) return LoginGate::Removed;
          if (state->locked_until && *state->locked_until > now_ms) return LoginGate::LockedOut;
          if (!state->active) return LoginGate::Disabled;
          return std::nullopt;
        }();
        if (gate) {
          // Turns off the auth.login entry, since a refused sign-in did not happen.
          note.recorded = false;
          return *gate;
        }
        RV_TRY(set_login_failures(db, user_id, 0, std::nullopt));
        return LoginGate::Recorded;
      });
}

StorageResult<std::optional<LoginFailureCount>> write_login_failure(
    storage::Db& db, const storage::RowId& user_id, std::int64_t now_ms) {
  return storage::write_audited(
      db, {user_id, "auth.login_failed", user_entity(user_id)},
      [&](storage::Db& db, storage::AuditNote& note) -> StorageResult<std::optional<LoginFailureCount>> {
        RV_ASSIGN(auto count, count_login_failure(db, user_id, now_ms, kLockAfterAttempts, kLockoutMs));
        note.recorded = count.has_value();  // none: nothing was written
        return count;
      });
}

AppResult<SessionInfo> login(AppState& app, std::string_view username, std::string_view password) {
  return login_at(app, username, password, domain::now_ms());
}

AppResult<SessionInfo> login_at(AppState& app, std::string_view username,
                                std::string_view password, std::int64_t now_ms) {
  // The name is normalised before the look-up, so that RaVi with blanks around it finds ravi.
  const std::string name = domain::lower_for_ascii_rules(domain::trim_unicode(username));
  std::optional<User> found;
  {
    RV_ASSIGN(DbGuard db, lock_db(app));
    RV_ASSIGN(found, read_or_map(find_user_by_username(*db, name)));
    unlock_db(std::move(db));
  }
  if (!found) {
    // The same work as a known name, so the answer's timing tells nothing.
    (void)check_password_hash(password, dummy_password_hash());
    return std::unexpected(wrong_credentials_error());
  }
  User& user = *found;
  // Tested before the password, so a running lock-out refuses the right one too and counts
  // nothing. The comparison is strict: with locked_until 300'010, a try at 300'009 is refused and
  // one at 300'010 goes on to the password check.
  if (user.locked_until && *user.locked_until > now_ms) {
    return std::unexpected(locked_out_error());
  }

  const bool right = check_password_hash(password, user.password_hash);

  if (!right) {
    RV_ASSIGN(DbGuard db, lock_db(app));
    RV_ASSIGN(const auto count, read_or_map(write_login_failure(*db, user.id, now_ms)));
    unlock_db(std::move(db));
    // None: a sign-in checked at the same time started the lock-out meanwhile.
    if (!count) return std::unexpected(locked_out_error());
    return std::unexpected(wrong_credentials_error());
  }
  // Comes after the password check, so only someone who gave the right password learns that the
  // account is disabled.
  if (!user.active) return std::unexpected(disabled_error());

  {
    RV_ASSIGN(DbGuard db, lock_db(app));
    RV_ASSIGN(const LoginGate gate, read_or_map(write_login_success(*db, user.id, now_ms)));
    unlock_db(std::move(db));
    switch (gate) {
      case LoginGate::Recorded: break;
      case LoginGate::LockedOut: return std::unexpected(locked_out_error());
      case LoginGate::Disabled: return std::unexpected(disabled_error());
      case LoginGate::Removed: return std::unexpected(wrong_credentials_error());
    }
  }

  // Made only after the success is stored, so a refusal or a failed write leaves no session
  // behind.
  std::string token = new_session_token();
  {
    RV_ASSIGN(SessionsGuard sessions, lock_sessions(app));
    (*sessions)[token] = Session{user.id, user.role, copy_role_list(user.extra_roles), now_ms, false};
  }
  return build_session_info(app, token, std::move(user));
}

AppResult<void> logout(AppState& app, std::string_view token) {
  RV_ASSIGN(SessionsGuard sessions, lock_sessions(app));
  auto it = sessions->find(token);
  if (it == sessions->end()) return {};
  // Copied out because the erase below destroys the entry, and the audit note still needs the id.
  const storage::RowId user_id = it->second.user_id;
  forget_wrong_passwords(token);
  sessions->erase(it);
  // Still under the sessions lock: the one place that nests the two.
  return write_audit_note(app, {user_id, "auth.logout"});
}

AppResult<void> lock_session(AppState& app, std::string_view token) {
  RV_ASSIGN(SessionsGuard sessions, lock_sessions(app));
  if (Session* session = find_session(*sessions, token)) session->locked = true;
  return {};
}

AppResult<SessionInfo> unlock(AppState& app, std::string_view token, std::string_view password) {
  storage::RowId user_id;
  {
    RV_ASSIGN(SessionsGuard sessions, lock_sessions(app));
    Session* session = find_session(*sessions, token);
    if (!session) return std::unexpected(please_sign_in_error());
    // Only the id leaves the lock; the pointer is not kept, as another call may erase the entry
    // once the lock is released.
    user_id = session->user_id;
  }
  RV_ASSIGN(User user, load_user(app, user_id));

  if (user.active && check_password_hash(password, user.password_hash)) {
    {
      RV_ASSIGN(SessionsGuard sessions, lock_sessions(app));
      // Looked up again, since the session may have ended while the password was checked.
      if (Session* session = find_session(*sessions, token)) {
        session->locked = false;
        session->last_seen = domain::now_ms();
      }
      forget_wrong_passwords(token);
    }
    return build_session_info(app, token, std::move(user));
  }

  // Written before the count, so the try that ends the session leaves its auth.unlock_failed as
  // well. A disabled account comes here even with the right password.
  RV_TRY(write_audit_note(app, {user_id, "auth.unlock_failed"}));
  return std::unexpected(count_wrong_password(app, token, user_id, wrong_password_error()));
}

}  // namespace rv::app
