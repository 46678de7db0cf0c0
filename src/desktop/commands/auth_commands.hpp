#pragma once
// Sign-in and the session: the session's token is these commands' subject, so they read it
// themselves (no row guard); the password change passes require_session alone, as an account
// with a temporary password must still reach it. The support-assisted admin reset needs no
// session at all.
#include "app/auth/passwords.hpp"
#include "app/auth/session_info.hpp"
#include "app/auth/sign_in.hpp"
#include "app/auth/user_wire.hpp"
#include "desktop/frame/command_row.hpp"

namespace rv::desktop::commands {

inline constexpr CommandRow kAuthCommands[] = {
    command<[](app::AppState& app, const app::Credentials& in) {
      return app::login(app, in.username, in.password);
    }>("login"),
    command<[](app::AppState& app, const app::SessionToken& in) { return app::logout(app, in.token); }>(
        "logout"),
    command<[](app::AppState& app, const app::SessionToken& in) {
      return app::lock_session(app, in.token);
    }>("lock"),
    command<[](app::AppState& app, const app::UnlockArgs& in) {
      return app::unlock(app, in.token, in.password);
    }>("unlock"),
    command<[](app::AppState& app, const app::SessionToken& in) {
      return app::current_user(app, in.token);
    }>("me"),
    command<&app::change_password>("change_password", Guard::session()),
    command<&app::reset_challenge>("reset_challenge"),
    command<&app::reset_admin_by_code>("reset_admin"),
};

}  // namespace rv::desktop::commands
