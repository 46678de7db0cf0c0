/*
 * Runs the account operations against a prepared shop with five signed-in accounts. Requests go
 * through the users_manage guard as a named account, so a refusal may come from the guard or from
 * the operation itself. Most tests walk a table of cases and compare the exact AppError, then look
 * at rows, audit entries and sessions to see that a refusal wrote nothing and a success wrote what
 * it should. Password reset and ownership transfer are covered here too, because they share the
 * owner and admin rules.
 */
#include "app/auth/user_accounts.hpp"

#include <gtest/gtest.h>

#include <map>

#include "app/auth/auth_test_fixture.hpp"
#include "app/auth/ownership.hpp"
#include "app/auth/passwords.hpp"

namespace rv::app {
namespace {

using domain::Role;
using storage::User;
using testing::AccountSpec;
using testing::AuthTest;

// The owner, a second admin, a third admin, a pharmacist and a cashier, each signed in.
class AccountsTest : public AuthTest {
 protected:
  // Each account is added before it signs in, and both maps are keyed by username. UpdateRules
  // calls this again for every row; the assignments then replace the ids and tokens of the
  // previous shop.
  void SetUp() override {
    AuthTest::SetUp();
    for (auto account : {AccountSpec("owner").as(Role::Admin).owner(), AccountSpec("admin2").as(Role::Admin),
                      AccountSpec("admin3").as(Role::Admin), AccountSpec("pharm").as(Role::Pharmacist),
                      AccountSpec("cash").as(Role::Cashier)}) {
      ids_[account.username] = add_account(account);
      tokens_[account.username] = sign_in(account.username);
    }
  }

  // Builds a save that would change nothing, so a test can alter one field and know that the
  // outcome comes from it. The main role and the extras go into one list, which choose_roles
  // splits again; the password stays empty.
  UserInput input_for(const std::string& name) {
    const User u = stored(ids_[name]);
    std::vector<Role> roles{u.role};
    roles.insert(roles.end(), u.extra_roles.begin(), u.extra_roles.end());
    return {u.username, u.display_name, roles, u.active, u.qualification, u.registration_no, {}};
  }
  // Reads the version at the time of the call, so a key made just before a save is current. A test
  // that wants a stale one has to keep an older key.
  UserKey key_for(const std::string& name) { return {ids_[name], stored(ids_[name]).version}; }

  // The staff rows as the named account runs them, behind their users_manage guard.
  template <class Op>
  auto as(const std::string& name, Op&& op) {
    // The token decides who acts; the operation receives the Actor that the guard passes in.
    return guarded(tokens_[name], Permission::UsersManage, std::forward<Op>(op));
  }
  // A key of std::nullopt takes the create path, any other key the update path.
  AppResult<storage::RowId> save(const std::string& name, std::optional<UserKey> key, UserInput in) {
    return as(name, [&](const Actor& a) { return save_user(app(), a, SaveUserArgs{key, in}); });
  }
  AppResult<void> remove_account(const std::string& name, const storage::RowId& id) {
    return as(name, [&](const Actor& a) { return remove_user(app(), a, UserIdArgs{id}); });
  }
  AppResult<void> reset_password(const std::string& name, const storage::RowId& id, std::string temp) {
    return as(name, [&](const Actor& a) { return admin_reset_password(app(), a, ResetPasswordArgs{id, temp}); });
  }
  AppResult<void> transfer(const std::string& name, const storage::RowId& id, std::string password) {
    return as(name, [&](const Actor& a) { return transfer_ownership(app(), a, TransferArgs{id, password}); });
  }

  // Lookups use operator[], so a misspelt name gives a default-made entry and no error.
  std::map<std::string, storage::RowId> ids_;
  std::map<std::string, std::string> tokens_;
};

TEST(ChooseRoles, SeniorityRule) {
  struct Case {
    std::vector<Role> in;
    Role role;
    std::vector<Role> extra;
  };
  // The inputs list junior roles first to show that the order of choice has no effect, and one row
  // repeats a role to show that it does not become an extra of itself.
  const Case cases[] = {
      {{Role::Cashier, Role::Admin}, Role::Admin, {}},
      {{Role::Cashier, Role::Store, Role::Pharmacist}, Role::Pharmacist, {Role::Store, Role::Cashier}},
      {{Role::Cashier, Role::Store}, Role::Store, {Role::Cashier}},
      {{Role::Store, Role::Store}, Role::Store, {}},
      {{Role::Cashier}, Role::Cashier, {}},
  };
  for (const Case& c : cases) {
    auto chosen = choose_roles(c.in);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->role, c.role);
    EXPECT_EQ(chosen->extra_roles, c.extra);
  }
  EXPECT_EQ(choose_roles({}).error(), AppError::validation("choose at least one role"));
}

// One row per save: who saves which account with what change, the answer, and whether the
// target's sessions end.
TEST_F(AccountsTest, UpdateRules) {
  struct Case {
    const char* name;
    std::string actor, target;
    std::function<void(UserInput&)> change;
    std::optional<AppError> refused;
    bool sessions_end;
  };
  // The spaces around the name are there to show that the stored text is trimmed.
  auto rename = [](UserInput& in) { in.display_name = "  New Name  "; };
  auto deactivate = [](UserInput& in) { in.active = false; };
  // The inner lambda keeps its own copy of r, because it runs long after the outer call has
  // returned.
  auto roles = [](std::vector<Role> r) { return [r](UserInput& in) { in.roles = r; }; };
  const AppError owner_rule =
      AppError::validation("The owner stays an active admin — hand over ownership first");
  // Neighbouring rows differ in one respect, either who acts or what changes. admin2 may rename
  // admin3 but not demote them, and may give a cashier the store role but not the admin role. An
  // empty refusal means that the save must succeed; the last value tells whether the target's
  // sessions end.
  const Case cases[] = {
      {"owner renames a pharmacist", "owner", "pharm", rename, {}, false},
      {"owner adds cashier to a pharmacist", "owner", "pharm",
       roles({Role::Pharmacist, Role::Cashier}), {}, true},
      {"owner deactivates a cashier", "owner", "cash", deactivate, {}, true},
      {"admin renames the owner", "admin2", "owner", rename,
       AppError::forbidden("Only the owner can change the owner's account"), false},
      {"owner demotes self", "owner", "owner", roles({Role::Pharmacist}), owner_rule, false},
      {"owner deactivates self", "owner", "owner", deactivate, owner_rule, false},
      {"owner renames self", "owner", "owner", rename, {}, false},
      {"admin renames another admin", "admin2", "admin3", rename, {}, false},
      {"admin demotes another admin", "admin2", "admin3", roles({Role::Store}),
       AppError::forbidden("Only the owner can change an admin account"), false},
      {"admin deactivates self", "admin2", "admin2", deactivate,
       AppError::forbidden("Only the owner can change an admin account"), false},
      {"admin promotes a cashier", "admin2", "cash", roles({Role::Admin}),
       AppError::forbidden("Only the owner can change an admin account"), false},
      {"admin gives a cashier the store role", "admin2", "cash", roles({Role::Cashier, Role::Store}),
       {}, true},
      {"pharmacist saves anyone", "pharm", "cash", rename,
       AppError::forbidden("You don't have permission to do this"), false},
      {"owner demotes an admin", "owner", "admin3", roles({Role::Pharmacist}), {}, true},
      {"owner promotes a cashier", "owner", "cash", roles({Role::Admin}), {}, true},
      {"owner deactivates an admin", "owner", "admin2", deactivate, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();  // a fresh shop for every row
    UserInput in = input_for(c.target);
    c.change(in);
    // Read after the input is built but before the save, as the base for the version and name
    // comparisons below.
    const auto before = stored(ids_[c.target]);
    auto saved = save(c.actor, key_for(c.target), in);
    const auto after = stored(ids_[c.target]);
    if (c.refused) {
      ASSERT_FALSE(saved);
      EXPECT_EQ(saved.error(), *c.refused);
      // A refusal must leave both the row version and the audit log untouched.
      EXPECT_EQ(after.version, before.version);
      EXPECT_EQ(audit_count("users.update"), 0);
    } else {
      ASSERT_TRUE(saved) << saved.error().message;
      EXPECT_EQ(*saved, ids_[c.target]);
      EXPECT_EQ(after.version, before.version + 1);
      // Rows that rename expect the trimmed text; the others expect the name from before the save.
      EXPECT_EQ(after.display_name, in.display_name == "  New Name  " ? "New Name" : before.display_name);
      EXPECT_EQ(audit_count("users.update"), 1);
    }
    // SetUp signs each account in once, so an untouched account has exactly one session and an
    // ended one has none.
    const std::size_t expected_sessions = c.sessions_end ? 0u : 1u;
    EXPECT_EQ(sessions_of(ids_[c.target]), expected_sessions);
    TearDown();
  }
}

TEST_F(AccountsTest, UpdateKeepsUsernamePasswordOwnerFlagAndChecksTheVersion) {
  UserInput in = input_for("pharm");
  in.username = "renamed";
  in.password = "another-password";
  // Kept from before the first save and used twice. The first save raises the stored version by
  // one, so the second save with the same key must be answered as a conflict.
  const UserKey seen = key_for("pharm");
  ASSERT_TRUE(save("owner", seen, in));
  const User after = stored(ids_["pharm"]);
  EXPECT_EQ(after.username, "pharm");
  // The old password still works, although the save carried another one.
  EXPECT_TRUE(login(app(), "pharm", "password1"));
  auto stale = save("owner", seen, in);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(),
            AppError::conflict("record was changed by someone else; reload and try again"));
  // The id belongs to no row, so the load at the start of the update fails before any version is
  // compared.
  auto missing = save("owner", UserKey{storage::new_row_id(), 1}, in);
  EXPECT_EQ(missing.error(), AppError::not_found("user not found"));
}

TEST_F(AccountsTest, LastActiveAdminRemains) {
  // Only reachable from an odd stored state: the owner's row inactive, one other active admin.
  sql("UPDATE users SET active = 0 WHERE username IN ('owner', 'admin3')");
  // admin2 is now the only active admin. Making the account inactive would bring the count from 1
  // to 0, so the save is refused.
  UserInput in = input_for("admin2");
  in.active = false;
  auto saved = save("owner", key_for("admin2"), in);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), AppError::validation("At least one active admin must remain"));
  // With active true again the account stays an active admin, so the rule does not apply and the
  // rename goes through.
  in.active = true;
  in.display_name = "Still Admin";
  EXPECT_TRUE(save("owner", key_for("admin2"), in));
}

TEST_F(AccountsTest, Create) {
  struct Case {
    const char* name;
    std::string actor;
    UserInput input;
    std::optional<AppError> refused;
  };
  // Passes active as false on purpose; the successful create below checks that the new account is
  // active all the same.
  auto make = [](std::string username, std::vector<Role> roles, std::optional<std::string> pw) {
    return UserInput{std::move(username), "Meera", std::move(roles), false, "", "", std::move(pw)};
  };
  // The rows also pin the order of the checks: the bad username comes without a password and still
  // gets the username message. The empty name is written out in full because make always uses
  // "Meera". The taken username passes every check and fails only at the insert.
  const Case cases[] = {
      {"admin creates an admin", "admin2", make("meera", {Role::Admin}, "password1"),
       AppError::forbidden("Only the owner can add another admin")},
      {"empty name", "owner", UserInput{"meera", "   ", {Role::Cashier}, true, "", "", "password1"},
       AppError::validation("Name is required")},
      {"no role", "owner", make("meera", {}, "password1"), AppError::validation("choose at least one role")},
      {"bad username", "owner", make("me-ra", {Role::Cashier}, std::nullopt),
       AppError::validation("username: 3-32 letters, digits, . or _")},
      {"no password", "owner", make("meera", {Role::Cashier}, std::nullopt),
       AppError::validation("Password is required")},
      {"short password", "owner", make("meera", {Role::Cashier}, "1234567"),
       AppError::validation("password must be at least 8 characters")},
      {"username taken", "owner", make("cash", {Role::Cashier}, "password1"),
       AppError::validation("This code or number is already in use")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto created = save(c.actor, std::nullopt, c.input);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error(), *c.refused);
  }
  // This includes the taken username, whose failure happens inside the audited write: the entry
  // must not outlive the failed insert.
  EXPECT_EQ(audit_count("users.create"), 0);

  // The username has outer spaces and a capital, and the roles come in junior-first order, so the
  // checks below cover both the clean-up of the name and the ordering of the roles.
  auto created = save("admin2", std::nullopt,
                                   make("  Meera.K ", {Role::Cashier, Role::Store, Role::Pharmacist},
                                        "password1"));
  ASSERT_TRUE(created) << created.error().message;
  const User meera = stored(*created);
  EXPECT_EQ(meera.username, "meera.k");
  EXPECT_EQ(meera.role, Role::Pharmacist);
  EXPECT_EQ(meera.extra_roles, (std::vector<Role>{Role::Store, Role::Cashier}));
  EXPECT_TRUE(meera.active);  // the input's active is not used for a new account
  EXPECT_TRUE(meera.must_change_pw);
  EXPECT_FALSE(meera.is_owner);
  // Compares the detail as exact text. The keys stand in alphabetical order because nlohmann::json
  // sorts object keys by default, and the extras keep the order set by choose_roles.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'users.create' AND detail = ?1",
                  R"({"extra_roles":["store","cashier"],"role":"pharmacist"})"),
            1);
  // The creator is the acting admin, not the owner.
  EXPECT_EQ(count("SELECT count(*) FROM users WHERE created_by = '" + ids_["admin2"].text() +
                      "' AND id = ?1",
                  created->text()),
            1);
}

TEST_F(AccountsTest, Remove) {
  struct Case {
    const char* name;
    std::string actor, target;
    AppError refused;
  };
  // The owner removing themselves gets the message about one's own account, since that check runs
  // before the row is loaded; the owner rule shows only when another admin tries. The pharmacist
  // is stopped by the guard, before remove_user runs.
  const Case cases[] = {
      {"oneself", "owner", "owner", AppError::validation("You can't remove your own account")},
      {"the owner", "admin2", "owner",
       AppError::validation("The owner can't be removed — hand over ownership first")},
      {"an admin by a non-owner", "admin2", "admin3", AppError::forbidden("Only the owner can remove an admin")},
      {"without users_manage", "pharm", "cash", AppError::forbidden("You don't have permission to do this")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(remove_account(c.actor, ids_[c.target]).error(), c.refused);
  }
  EXPECT_EQ(remove_account("owner", storage::new_row_id()).error(),
            AppError::not_found("user not found"));

  // An admin who is not the owner may remove a cashier; only admin targets need the owner.
  ASSERT_TRUE(remove_account("admin2", ids_["cash"]));
  EXPECT_EQ(sessions_of(ids_["cash"]), 0u);
  // The row stays in the table, inactive and with a deletion time.
  EXPECT_EQ(count("SELECT count(*) FROM users WHERE id = ?1 AND active = 0 AND deleted_at IS NOT NULL",
                  ids_["cash"].text()),
            1);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'users.remove' AND detail = ?1",
                  R"({"role":"cashier"})"),
            1);
  // The password is the right one, yet a removed account gets the general sign-in message.
  EXPECT_EQ(login(app(), "cash", "password1").error().message, "Wrong username or password");
  // The removed row no longer holds its username, so a new account can take "cash".
  EXPECT_TRUE(save("owner", std::nullopt,
                                UserInput{"cash", "New Cash", {Role::Cashier}, true, "", "", "password2"}));
  // The counterpart of the refused row above: the same target, this time with the owner acting.
  ASSERT_TRUE(remove_account("owner", ids_["admin3"]));
}

TEST_F(AccountsTest, TemporaryPassword) {
  struct Case {
    const char* name;
    std::string actor, target;
    std::string temp;
    AppError refused;
  };
  // Applies even when the owner is the one who asks, as the second row shows.
  const AppError owner_pw = AppError::forbidden(
      "The owner's password can only be changed by the owner (or by phone reset with support)");
  const Case cases[] = {
      {"the owner's, by an admin", "admin2", "owner", "temporary1", owner_pw},
      {"the owner's, by the owner", "owner", "owner", "temporary1", owner_pw},
      {"an admin's, by a non-owner", "admin2", "admin3", "temporary1",
       AppError::forbidden("Only the owner can reset an admin's password")},
      {"too short", "owner", "cash", "short", AppError::validation("password must be at least 8 characters")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reset_password(c.actor, ids_[c.target], c.temp).error(), c.refused);
  }
  EXPECT_EQ(audit_count("users.password_reset"), 0);

  // A locked-out cashier signs in at once with the temporary password.
  for (int i = 0; i < 5; ++i) (void)login(app(), "cash", "wrong-pass");
  // Makes sure that the wrong sign-ins really locked the account; without this the cleared lock
  // below would prove nothing.
  ASSERT_TRUE(stored(ids_["cash"]).locked_until);
  // admin2 is not the owner, which is enough for a cashier's password.
  ASSERT_TRUE(reset_password("admin2", ids_["cash"], "temporary1"));
  const User cash = stored(ids_["cash"]);
  EXPECT_TRUE(cash.must_change_pw);
  EXPECT_EQ(cash.failed_attempts, 0);
  EXPECT_FALSE(cash.locked_until);
  // The session that SetUp opened is gone, so whoever was signed in must come back with the
  // temporary password.
  EXPECT_EQ(sessions_of(ids_["cash"]), 0u);
  // The audit entry's user is the admin who did the reset, not the cashier.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'users.password_reset' AND user_id = ?1",
                  ids_["admin2"].text()),
            1);
  EXPECT_TRUE(login(app(), "cash", "temporary1"));
  // The owner may reset the password of an admin, which admin2 was refused above.
  EXPECT_TRUE(reset_password("owner", ids_["admin3"], "temporary1"));
}

TEST_F(AccountsTest, OwnershipTransfer) {
  // admin3 keeps the admin role but is inactive, so the table can test the active flag apart from
  // the role.
  sql("UPDATE users SET active = 0 WHERE username = 'admin3'");
  struct Case {
    const char* name;
    std::string actor, target, password;
    AppError refused;
  };
  const AppError only_active_admin =
      AppError::validation("Ownership can only go to an active admin — make them an admin first");
  // The non-owner row aims at the inactive admin3 with a right password and still gets the
  // ownership message, so that rule is checked before the target. The wrong-password row uses
  // admin2, a target that would be accepted.
  const Case cases[] = {
      {"by a non-owner", "admin2", "admin3", "password1", AppError::forbidden("Only the owner can hand over ownership")},
      {"wrong password", "owner", "admin2", "password2", AppError::validation("Your password is wrong")},
      {"to oneself", "owner", "owner", "password1", AppError::validation("You are already the owner")},
      {"to a pharmacist", "owner", "pharm", "password1", only_active_admin},
      {"to an inactive admin", "owner", "admin3", "password1", only_active_admin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(transfer(c.actor, ids_[c.target], c.password).error(), c.refused);
  }
  EXPECT_EQ(stored(ids_["owner"]).failed_attempts, 0);  // not counted towards the lock-out

  ASSERT_TRUE(transfer("owner", ids_["admin2"], "password1"));
  EXPECT_FALSE(stored(ids_["owner"]).is_owner);
  EXPECT_TRUE(stored(ids_["admin2"]).is_owner);
  // The entry names the former owner as the user and the new owner as the entity.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'users.owner_transfer' AND user_id = ?1"
                  " AND entity = 'users' AND entity_id = '" + ids_["admin2"].text() + "'",
                  ids_["owner"].text()),
            1);
  // The handover leaves the former owner signed in. The same token therefore still passes the
  // guard in the next call, and the refusal comes from the lost ownership.
  EXPECT_EQ(sessions_of(ids_["owner"]), 1u);
  EXPECT_EQ(transfer("owner", ids_["admin2"], "password1").error(),
            AppError::forbidden("Only the owner can hand over ownership"));
  // The new owner may now demote the former one.
  UserInput in = input_for("owner");
  // Two active admins are left at this point, the former owner and admin2, so the demotion still
  // leaves one and the last-admin rule lets it pass.
  in.roles = {Role::Pharmacist};
  EXPECT_TRUE(save("admin2", key_for("owner"), in));
}

}  // namespace
}  // namespace rv::app
