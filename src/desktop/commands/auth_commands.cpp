// Sign-in and session commands: login, logout, lock, unlock, me, change_password.
#include <string>

#include "app/auth/passwords.hpp"
#include "app/auth/session_info.hpp"
#include "app/auth/sign_in.hpp"
#include "app/auth/user_wire.hpp"
#include "app/wire/reader.hpp"
#include "desktop/frame/command_handler.hpp"
#include "domain/try.hpp"

namespace rv::desktop::commands {
namespace {

// Both members are strings, so the order in the braces that build this struct matters: a swap
// would still compile.
struct Credentials {
  std::string username;
  std::string password;
};
struct TokenArg {
  std::string token;
};
struct TokenPassword {
  std::string token;
  std::string password;
};
// The members are longer than the wire keys, which are just `old` and `new`.
struct PasswordChange {
  std::string token;
  std::string old_password;
  std::string new_password;
};

// Shared by logout, lock and me, whose only argument is the token. Commands that also need a
// password read the token in their own reader.
ArgResult<TokenArg> read_token(const Args& a) {
  RV_ASSIGN(auto token, a.get("token", app::wire::read_text));
  return TokenArg{std::move(token)};
}

// Turns the outcome of login, unlock and me into a reply: an error is moved on unchanged, and a
// session is serialised here, so that the three commands answer with the same document.
app::AppResult<JsonText> session_answer(app::AppResult<app::SessionInfo> info) {
  if (!info) return std::unexpected(std::move(info).error());
  return JsonText{app::serialize_session_info(*info)};
}

}  // namespace

// `serve` gets two steps: the first turns the arguments into a typed struct, the second runs the
// operation on it. The other commands here follow the same split.
void login(Call&& call) {
  serve(
      call,
      [](const Args& a) -> ArgResult<Credentials> {
        RV_ASSIGN(auto username, a.get("username", app::wire::read_text));
        RV_ASSIGN(auto password, a.get("password", app::wire::read_text));
        return Credentials{std::move(username), std::move(password)};
      },
      [](app::AppState& app, Credentials in) {
        return session_answer(app::login(app, in.username, in.password));
      });
}

// Hands back the result of the operation directly, with no session document, because there is no
// session left to describe.
void logout(Call&& call) {
  serve(call, read_token,
        [](app::AppState& app, TokenArg in) { return app::logout(app, in.token); });
}

void lock(Call&& call) {
  serve(call, read_token,
        [](app::AppState& app, TokenArg in) { return app::lock_session(app, in.token); });
}

// Takes the password along with the existing token, and answers with the full session document as
// login does.
void unlock(Call&& call) {
  serve(
      call,
      [](const Args& a) -> ArgResult<TokenPassword> {
        RV_ASSIGN(auto token, a.get("token", app::wire::read_text));
        RV_ASSIGN(auto password, a.get("password", app::wire::read_text));
        return TokenPassword{std::move(token), std::move(password)};
      },
      [](app::AppState& app, TokenPassword in) {
        return session_answer(app::unlock(app, in.token, in.password));
      });
}

void me(Call&& call) {
  serve(call, read_token, [](app::AppState& app, TokenArg in) {
    return session_answer(app::current_user(app, in.token));
  });
}

// The request names no account, only a token, and the old password travels with the new one to
// app::change_own_password.
void change_password(Call&& call) {
  serve(
      call,
      [](const Args& a) -> ArgResult<PasswordChange> {
        RV_ASSIGN(auto token, a.get("token", app::wire::read_text));
        RV_ASSIGN(auto old_password, a.get("old", app::wire::read_text));
        RV_ASSIGN(auto new_password, a.get("new", app::wire::read_text));
        return PasswordChange{std::move(token), std::move(old_password), std::move(new_password)};
      },
      [](app::AppState& app, PasswordChange in) {
        return app::change_own_password(app, in.token, in.old_password, in.new_password);
      });
}

}  // namespace rv::desktop::commands
