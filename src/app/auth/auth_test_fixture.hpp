#pragma once
// Test fixture of the account operations: an AppState over a real, migrated SQLCipher file in
// a private folder, a cheap password cost, and helpers that make accounts and sessions.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/auth/access.hpp"
#include "app/auth/password_hash.hpp"
#include "app/auth/sign_in.hpp"
#include "app/base/app_state.hpp"
#include "app/base/guards.hpp"
#include "app/base/test_app_state.hpp"
#include "storage/identity.hpp"
#include "storage/users/user_store.hpp"
#include "test_support/temp_dir.hpp"

namespace rv::app::testing {

// Argon2's floor: the checks stay real but take microseconds.
inline constexpr PasswordCost kTestPasswordCost{8, 1, 1};

struct AccountSpec {
  explicit AccountSpec(std::string name) : username(std::move(name)) {}
  AccountSpec& as(domain::Role r, std::vector<domain::Role> extras = {}) {
    role = r;
    extra_roles = std::move(extras);
    return *this;
  }
  AccountSpec& with_password(std::string p) { password = std::move(p); return *this; }
  AccountSpec& owner() { is_owner = true; return *this; }
  AccountSpec& inactive() { active = false; return *this; }
  AccountSpec& temporary_password() { must_change_pw = true; return *this; }
  AccountSpec& named(std::string n) { display_name = std::move(n); return *this; }

  std::string username;
  domain::Role role = domain::Role::Cashier;
  std::vector<domain::Role> extra_roles;
  std::string password = "password1";
  bool is_owner = false;
  bool active = true;
  bool must_change_pw = false;
  std::string display_name;  // the username when empty
};

class AuthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_password_cost(kTestPasswordCost);
    app_.reset();
    dir_ = std::make_unique<rv::testing::TempDir>();
    app_ = make_test_app_state(dir_->path());
  }
  void TearDown() override { set_password_cost(kProductionPasswordCost); }

  AppState& app() { return *app_; }

  storage::RowId add_account(const AccountSpec& account) {
    auto hash = make_password_hash(account.password);
    EXPECT_TRUE(hash.has_value());
    const std::string& name =
        account.display_name.empty() ? account.username : account.display_name;
    storage::NewUser user{account.username, name, account.role, account.extra_roles, *hash,
                          account.must_change_pw, "", "", account.is_owner};
    auto db = lock_db(app());
    auto id = storage::insert_user(**db, app().identity, user);
    EXPECT_TRUE(id.has_value());
    if (!account.active) sql("UPDATE users SET active = 0 WHERE id = ?1", id->text(), **db);
    return *id;
  }

  // A signed-in session of the account; fails the test when sign-in fails.
  std::string sign_in(std::string_view username, std::string_view password = "password1") {
    auto info = login(app(), username, password);
    EXPECT_TRUE(info.has_value()) << (info ? "" : info.error().message);
    return info ? info->token : std::string();
  }

  // As a command row runs: its guard on the token (a session, with the permission when one is
  // named), then the operation with the actor the guard hands over.
  template <class Op>
  auto guarded(std::string_view token, std::optional<Permission> permission, Op&& op)
      -> std::invoke_result_t<Op, const Actor&> {
    auto actor = permission ? require_permission(app(), token, *permission) : require_session(app(), token);
    if (!actor) return std::unexpected(std::move(actor).error());
    return std::forward<Op>(op)(*actor);
  }

  storage::User stored(const storage::RowId& id) {
    auto db = lock_db(app());
    auto user = storage::get_user(**db, id);
    EXPECT_TRUE(user.has_value());
    return user ? *user : storage::User{};
  }

  std::int64_t count(std::string_view sql_text, std::string_view arg = {}) {
    auto db = lock_db(app());
    auto n = arg.empty() ? (*db)->query_int(sql_text) : (*db)->query_int(sql_text, arg);
    EXPECT_TRUE(n.has_value());
    return n ? *n : -1;
  }

  std::int64_t audit_count(std::string_view action) {
    return count("SELECT count(*) FROM audit_log WHERE action = ?1", action);
  }

  std::size_t sessions_of(const storage::RowId& id) {
    auto sessions = lock_sessions(app());
    std::size_t n = 0;
    for (const auto& [token, session] : **sessions) n += session.user_id == id ? 1 : 0;
    return n;
  }

  void sql(std::string_view text, std::string_view arg, storage::Db& db) {
    auto done = db.execute(text, arg);
    EXPECT_TRUE(done.has_value());
  }
  void sql(std::string_view text, std::string_view arg = {}) {
    auto db = lock_db(app());
    auto done = arg.empty() ? (*db)->execute(text) : (*db)->execute(text, arg);
    EXPECT_TRUE(done.has_value());
  }

  std::unique_ptr<rv::testing::TempDir> dir_;  // outlives the database inside it
  std::shared_ptr<AppState> app_;
};

}  // namespace rv::app::testing
