/*
 * Puts together what the front end learns about its session, either from an account just read at
 * sign-in or unlock, or from a token alone.
 */
#include "app/auth/session_info.hpp"

#include "app/auth/access.hpp"
#include "app/base/guards.hpp"
#include "domain/try.hpp"

namespace rv::app {

using storage::User;

AppResult<SessionInfo> build_session_info(AppState& app, std::string_view token, User user) {
  // Worked out first, because the user is moved into the answer below.
  std::vector<Permission> permissions = granted_permissions(user.role, user.extra_roles);
  RV_ASSIGN(ShopSettings settings, load_settings(app));
  return SessionInfo{std::string(token), std::move(user), std::move(permissions),
                     std::move(settings.shop_name)};
}

AppResult<SessionInfo> current_user(AppState& app, std::string_view token) {
  RV_ASSIGN(Actor actor, require_session(app, token));
  RV_ASSIGN(User user, load_user(app, actor.user_id));
  return build_session_info(app, token, std::move(user));
}

}  // namespace rv::app
