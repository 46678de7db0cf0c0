#pragma once
// Wrong passwords typed inside a session, in a row, per session token: at the lock screen,
// and as the own password that a password change or an ownership transfer asks for.
// Unlimited guesses there would bypass the sign-in lock-out, so the kMaxWrongPasswords-th
// ends the session and the full sign-in (with its lock-out) applies. Kept beside the
// sessions table, by token; an entry lives only as long as its session.
#include <string_view>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "storage/identity.hpp"

namespace rv::app {

inline constexpr int kMaxWrongPasswords = 5;

// Counts one wrong password of the session (which the caller found alive); `wrong` is the
// answer until the kMaxWrongPasswords-th in a row, which ends the session, appends
// "auth.session_ended" (detail {"reason":"wrong_passwords"}) by the user and answers
// Unauthenticated "Please sign in". A session ended meanwhile counts nothing. Takes the
// sessions lock, then (released) the database lock for the entry; call it holding neither.
AppError count_wrong_password(AppState& app, std::string_view token,
                              const storage::RowId& user_id, AppError wrong);

// A right password ends the run; so does the session's end.
void forget_wrong_passwords(std::string_view token);

}  // namespace rv::app
