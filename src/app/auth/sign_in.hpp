#pragma once
// Sign-in, sign-out, the screen lock and unlock, and what they record in the account's row
// and the audit log. Password checks run with no lock held: the database lock is released
// after the account is read and taken again for the write.
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/auth/session_info.hpp"
#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "storage/sqlite.hpp"
#include "storage/users/user_store.hpp"

namespace rv::app {

// The fifth wrong password in a row locks sign-in for five minutes.
inline constexpr std::int64_t kLockAfterAttempts = 4;
inline constexpr std::int64_t kLockoutMs = 300'000;

// Unauthenticated "Wrong username or password".
AppError wrong_credentials_error();

// What a right password found when it came to record the sign-in.
enum class LoginGate { Recorded, LockedOut, Disabled, Removed };

// One transaction: re-reads the row (a lock-out set by a sign-in checked at the same time,
// a disabled or removed account refuse without writing), else failed_attempts 0,
// locked_until NULL (plain update) and "auth.login". The caller holds the database lock.
storage::StorageResult<LoginGate> write_login_success(storage::Db& db, const storage::RowId& user_id,
                                                      std::int64_t now_ms);

// One transaction: counts the wrong password with count_login_failure (the fifth in a row
// stores 0 and locked_until = now + kLockoutMs) and appends "auth.login_failed". None, with
// nothing written, when a lock-out is already running. The caller holds the database lock.
storage::StorageResult<std::optional<storage::LoginFailureCount>> write_login_failure(
    storage::Db& db, const storage::RowId& user_id, std::int64_t now_ms);

// The user name is trimmed and lower-cased, the password used as typed. An unknown name
// costs one check against the dummy hash and writes nothing. Locked "Too many wrong
// attempts. Try again in 5 minutes." while locked_until > now; a wrong password is counted;
// Forbidden "This account is disabled" for a right password on an inactive account; else a
// new session and its SessionInfo (user as read before this sign-in).
AppResult<SessionInfo> login(AppState& app, std::string_view username, std::string_view password);
// The same at a given time (UTC ms), for tests of the lock-out's edges.
AppResult<SessionInfo> login_at(AppState& app, std::string_view username,
                                std::string_view password, std::int64_t now_ms);

// Removes the session; when there was one, appends "auth.logout" (sessions lock, then the
// database lock: the one nesting). An unknown token is no error.
AppResult<void> logout(AppState& app, std::string_view token);

// Sets the session's locked flag; an unknown token is no error. No database, no last_seen.
AppResult<void> lock_session(AppState& app, std::string_view token);

// Unauthenticated "Please sign in" for an unknown token. An active account and the right
// password unlock the session (last_seen = now) and answer its SessionInfo; otherwise
// "auth.unlock_failed" and Unauthenticated "Wrong password", counted by count_wrong_password
// (the session's fifth wrong password in a row ends it and answers "Please sign in").
AppResult<SessionInfo> unlock(AppState& app, std::string_view token, std::string_view password);

}  // namespace rv::app
