#pragma once
// What the front end keeps as its session after sign-in, unlock or `me`: the token, the
// account as stored now, the permissions its roles grant and the shop's name.
#include <string>
#include <string_view>
#include <vector>

#include "app/auth/permissions.hpp"
#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "storage/users/user.hpp"

namespace rv::app {

struct SessionInfo {
  std::string token;
  storage::User user;
  std::vector<Permission> permissions;  // Permission order, each once
  std::string shop_name;
};

// Permissions from the user's role and extra roles; shop_name from load_settings (its
// failure is the answer).
AppResult<SessionInfo> build_session_info(AppState& app, std::string_view token,
                                          storage::User user);

// require_session, then the account as stored now (a removed one: "user not found"), then
// build_session_info. The session's own role copy stays as it was at sign-in.
AppResult<SessionInfo> current_user(AppState& app, std::string_view token);

}  // namespace rv::app
