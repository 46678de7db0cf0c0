// Staff account commands: list_users, save_user, admin_reset_password, remove_user,
// transfer_ownership.
#include <optional>
#include <string>

#include "app/auth/access.hpp"
#include "app/auth/ownership.hpp"
#include "app/auth/passwords.hpp"
#include "app/auth/user_accounts.hpp"
#include "app/auth/user_store.hpp"
#include "app/auth/user_wire.hpp"
#include "app/frame/guards.hpp"
#include "app/wire/reader.hpp"
#include "desktop/frame/command_handler.hpp"
#include "domain/try.hpp"

namespace rv::desktop::commands {
namespace {

// Lists, saves and removes staff accounts, resets a password and hands over ownership. Each
// command reads its arguments into a struct of its own, and the first argument that fails to read
// ends the call before its operation starts. Listing checks the permission and takes the database
// lock here; the others pass the token to an account operation and do neither themselves.
struct TokenArg {
  std::string token;
};
struct SaveUserArgs {
  std::string token;
  // Read from the "id" argument, apart from `input`, and passed on as an optional, so the account
  // operation has to handle a save without a key.
  std::optional<app::UserKey> key;
  app::UserInput input;
};
struct ResetArgs {
  std::string token;
  storage::RowId user_id;
  std::string temp;
};
struct UserIdArgs {
  std::string token;
  storage::RowId user_id;
};
struct TransferArgs {
  std::string token;
  storage::RowId to_user_id;
  std::string password;
};

}  // namespace

void list_users(Call&& call) {
  serve(
      call,
      [](const Args& a) -> ArgResult<TokenArg> {
        RV_ASSIGN(auto token, a.get("token", app::wire::read_text));
        return TokenArg{std::move(token)};
      },
      [](app::AppState& app, TokenArg in) -> app::AppResult<JsonText> {
        // The permission check comes before the lock, so a refused caller never takes the database
        // lock from this function.
        RV_TRY(app::require_permission(app, in.token, app::Permission::UsersManage));
        RV_ASSIGN(app::DbGuard db, app::lock_db(app));
        // The result is kept unchecked until the lock is released, so a failed query gives the
        // lock back the same way as a good one.
        auto users = app::list_user_accounts(*db);
        // Moves the guard away, so `db` must not be used below. The mapping and the serializing
        // work only on the fetched result and do not hold up other database users.
        app::unlock_db(std::move(db));
        if (!users) return std::unexpected(app::map_storage_error(users.error()));
        return JsonText{app::serialize_users(*users)};
      });
}

void save_user(Call&& call) {
  serve(
      call,
      [](const Args& a) -> ArgResult<SaveUserArgs> {
        RV_ASSIGN(auto token, a.get("token", app::wire::read_text));
        RV_ASSIGN(auto key, a.get("id", app::read_user_key));
        RV_ASSIGN(auto input, a.get("input", app::read_user_input));
        return SaveUserArgs{std::move(token), std::move(key), std::move(input)};
      },
      [](app::AppState& app, SaveUserArgs in) -> app::AppResult<nlohmann::json> {
        RV_ASSIGN(storage::RowId id, app::save_user_account(app, in.token, in.key, in.input));
        // The id goes out as a JSON string, not a number.
        return nlohmann::json(id.text());
      });
}

void admin_reset_password(Call&& call) {
  serve(
      call,
      [](const Args& a) -> ArgResult<ResetArgs> {
        RV_ASSIGN(auto token, a.get("token", app::wire::read_text));
        RV_ASSIGN(auto user_id, a.get("user_id", app::wire::read_row_id));
        RV_ASSIGN(auto temp, a.get("temp", app::wire::read_text));
        return ResetArgs{std::move(token), user_id, std::move(temp)};
      },
      [](app::AppState& app, ResetArgs in) {
        return app::reset_user_password(app, in.token, in.user_id, in.temp);
      });
}

void remove_user(Call&& call) {
  serve(
      call,
      [](const Args& a) -> ArgResult<UserIdArgs> {
        RV_ASSIGN(auto token, a.get("token", app::wire::read_text));
        RV_ASSIGN(auto user_id, a.get("user_id", app::wire::read_row_id));
        return UserIdArgs{std::move(token), user_id};
      },
      [](app::AppState& app, UserIdArgs in) {
        return app::remove_user_account(app, in.token, in.user_id);
      });
}

// Takes a password as well as the token, and hands both to the ownership operation along with the
// account that is to receive it.
void transfer_ownership(Call&& call) {
  serve(
      call,
      [](const Args& a) -> ArgResult<TransferArgs> {
        RV_ASSIGN(auto token, a.get("token", app::wire::read_text));
        RV_ASSIGN(auto to_user_id, a.get("to_user_id", app::wire::read_row_id));
        RV_ASSIGN(auto password, a.get("password", app::wire::read_text));
        return TransferArgs{std::move(token), to_user_id, std::move(password)};
      },
      [](app::AppState& app, TransferArgs in) {
        return app::hand_over_ownership(app, in.token, in.to_user_id, in.password);
      });
}

}  // namespace rv::desktop::commands
