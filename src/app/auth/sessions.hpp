#pragma once
// The sessions table's entries: tokens, look-up, and ending every session of one account.
#include <string>
#include <string_view>
#include <vector>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "domain/enums.hpp"
#include "storage/identity.hpp"

namespace rv::app {

// 32 bytes of the operating system's random source as 64 lower-case hex characters.
std::string new_session_token();

// The session stored under the token (exact, case-sensitive), or null. The caller holds the
// sessions lock.
Session* find_session(SessionTable& sessions, std::string_view token);

std::vector<domain::Role> copy_role_list(const std::vector<domain::Role>& roles);

// Removes every session of the account under the sessions lock (taken and released here;
// call it with the database lock released). Internal "session lock poisoned" removes nothing.
AppResult<void> end_user_sessions(AppState& app, const storage::RowId& user_id);

}  // namespace rv::app
