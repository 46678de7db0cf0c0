#pragma once
// Wrong unlock passwords in a row, per session token. Unlimited guesses at the lock screen
// would bypass the sign-in lock-out, so after kMaxUnlockFailures the session ends and the
// full sign-in (with its lock-out) applies. Kept beside the sessions table, by token; an
// entry lives only as long as its session.
#include <string_view>

namespace rv::app {

inline constexpr int kMaxUnlockFailures = 5;

// Counts one wrong unlock of the session; the count so far, this one included.
int note_unlock_failure(std::string_view token);
// A right unlock, or the session's end.
void forget_unlock_failures(std::string_view token);

}  // namespace rv::app
