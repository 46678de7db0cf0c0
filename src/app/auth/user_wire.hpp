#pragma once
// The JSON forms of the account records: the User and SessionInfo writers (compact, fixed
// key order; a User never carries its password hash or lock-out columns), and the readers of
// save_user's `id` and `input` arguments.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/auth/session_info.hpp"
#include "app/auth/user.hpp"
#include "app/auth/user_accounts.hpp"
#include "app/wire/reader.hpp"

namespace rv::app {

// id, username, display_name, role, extra_roles, active, must_change_pw, qualification,
// registration_no, has_signature, version, is_owner, last_login_at.
void serialize_user(std::string& out, const User& user);
std::string serialize_users(const std::vector<User>& users);

// token, user, permissions (keys in Permission order), shop_name.
std::string serialize_session_info(const SessionInfo& info);

// `input` of save_user: an object (unknown keys skipped) or the seven values as an array.
wire::ReadResult<UserInput> read_user_input(const nlohmann::json& value);

// `id` of save_user: null for a new account, else [id text, version].
wire::ReadResult<std::optional<UserKey>> read_user_key(const nlohmann::json& value);

}  // namespace rv::app
