#pragma once
// Admins keep the staff accounts: create, update and remove them. The owner stays an active
// admin and alone adds, promotes, demotes, activates or deactivates admins; at least one
// active admin always remains; a new account changes its password at first sign-in.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/base/app_error.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "domain/enums.hpp"
#include "storage/identity.hpp"
#include "storage/sqlite.hpp"
#include "storage/users/user.hpp"

namespace rv::app {

// The account data the staff screen sends. username and password serve only a new account,
// active only an update.
struct UserInput {
  std::string username;
  std::string display_name;
  std::vector<domain::Role> roles;  // any order, repeats allowed
  bool active = true;
  std::string qualification;
  std::string registration_no;
  std::optional<std::string> password;
};

// The account to update and the version the user saw.
struct UserKey {
  storage::RowId id;
  std::int64_t version = 0;
};

struct ChosenRoles {
  domain::Role role = domain::Role::Cashier;
  std::vector<domain::Role> extra_roles;
};

// The most senior chosen role, and below a pharmacist store then cashier, below store
// cashier; admin drops every other. None chosen: Validation "choose at least one role".
AppResult<ChosenRoles> choose_roles(const std::vector<domain::Role>& roles);

// Validation "Password is required".
AppError password_required_error();
// Forbidden "Only the owner can change the owner's account".
AppError owner_account_error();
// Validation "No such user".
AppError no_such_user_error();

// A role as its JSON text; a list as an array of texts in list order (audit details).
nlohmann::json role_json(domain::Role role);
nlohmann::json roles_json(const std::vector<domain::Role>& roles);

// save_user's arguments.
struct SaveUserArgs {
  std::optional<UserKey> id;  // none: a new account
  UserInput input;
};
// remove_user's arguments.
struct UserIdArgs {
  storage::RowId user_id;
};

// Every account that is not removed, for the staff screen (users_manage is the row's guard).
AppResult<std::vector<storage::User>> list_users(AppState& app, const Actor& actor);

// Creates (no key) or updates one account; answers its id. The database lock is held from
// the account's load to its write, so two saves of the same account, or of the last two
// admins, cannot interleave; password hashing runs before it is taken. Sessions of an
// updated account end when its role, extra roles or active flag say so.
AppResult<storage::RowId> save_user(AppState& app, const Actor& actor, const SaveUserArgs& args);

struct UserCreate {
  storage::RowId actor_id;
  storage::InstallIdentity identity;  // created_by = the actor
  std::string username;               // checked
  std::string display_name;
  domain::Role role = domain::Role::Cashier;
  std::vector<domain::Role> extra_roles;
  std::string password_hash;
  std::string qualification;
  std::string registration_no;
};
// One transaction: insert_user (trimmed texts, must_change_pw, not owner) and "users.create".
storage::StorageResult<storage::RowId> write_user_create(storage::Db& db, const UserCreate& c);

struct UserUpdate {
  storage::RowId actor_id;
  storage::InstallIdentity identity;
  storage::RowId id;
  std::int64_t expected_version = 0;
  std::string display_name;
  bool active = true;
  std::string qualification;
  std::string registration_no;
  domain::Role role = domain::Role::Cashier;
  std::vector<domain::Role> extra_roles;
};
// One transaction: versioned update_row and "users.update".
storage::StorageResult<void> write_user_update(storage::Db& db, const UserUpdate& u);

struct UserRemoval {
  storage::RowId actor_id;
  storage::InstallIdentity identity;
  storage::RowId id;
  domain::Role role = domain::Role::Cashier;
};
// One transaction: active 0, soft delete, "users.remove".
storage::StorageResult<void> write_user_removal(storage::Db& db, const UserRemoval& r);

// Not one's own account; not the owner; an admin needs the owner; then write_user_removal
// and the account's sessions end.
AppResult<void> remove_user(AppState& app, const Actor& actor, const UserIdArgs& args);

}  // namespace rv::app
