/*
 * Exercises the user store on accounts made through the shared auth fixture: counts, list order,
 * soft deletion, sign-in times and a malformed role list. Tests that read the store directly take
 * the database guard only after their accounts are in place.
 */
#include "storage/users/user_store.hpp"

#include <gtest/gtest.h>

#include "app/auth/auth_test_fixture.hpp"
#include "app/auth/sign_in.hpp"
#include "storage/rows.hpp"

namespace rv::app {
namespace {

using domain::Role;
using storage::count_active_admins;
using storage::count_users;
using storage::find_user_by_username;
using storage::get_user;
using storage::kUsersTable;
using storage::list_user_accounts;
using testing::AccountSpec;
using testing::AuthTest;

using UserStoreTest = AuthTest;

TEST_F(UserStoreTest, ReadsCountsAndTheDeletedAccount) {
  const auto boss = add_account(AccountSpec("boss").as(Role::Admin).owner().named("boss"));
  const auto off = add_account(AccountSpec("off").as(Role::Admin).inactive().named("Zed"));
  const auto mixed = add_account(AccountSpec("mix").as(Role::Pharmacist, {Role::Store, Role::Cashier}).named("Anil"));
  auto db = lock_db(app());
  EXPECT_EQ(*count_users(**db), 3);
  // Only boss counts: off is an admin but inactive, and mix has another main role.
  EXPECT_EQ(*count_active_admins(**db), 1);

  auto list = list_user_accounts(**db);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);
  // Byte order: capitals before small letters.
  EXPECT_EQ((*list)[0].display_name, "Anil");
  // 'Z' is 0x5A and 'b' is 0x62; a sort blind to case would swap these two.
  EXPECT_EQ((*list)[1].display_name, "Zed");
  EXPECT_EQ((*list)[2].display_name, "boss");
  EXPECT_EQ((*list)[0].extra_roles, (std::vector<Role>{Role::Store, Role::Cashier}));
  EXPECT_FALSE((*list)[1].active);

  ASSERT_TRUE(storage::soft_delete(**db, kUsersTable, app().identity, mixed));
  // Three accounts less the deleted one; the inactive one still counts.
  EXPECT_EQ(*count_users(**db), 2);
  EXPECT_FALSE(find_user_by_username(**db, "mix")->has_value());
  EXPECT_EQ(get_user(**db, mixed).error().text, "user");
  EXPECT_TRUE(find_user_by_username(**db, "off")->has_value());
  (void)boss;
  (void)off;
  // Given up before add_account runs again; the earlier accounts were also added with no guard
  // held here.
  db->release();
  EXPECT_NO_FATAL_FAILURE(add_account(AccountSpec("mix")));  // the name is free again
}

TEST_F(UserStoreTest, LastLoginFollowsTheNewestSignIn) {
  const auto id = add_account(AccountSpec("asha"));
  EXPECT_FALSE(stored(id).last_login_at);
  ASSERT_TRUE(login(app(), "asha", "password1"));
  const auto first = stored(id).last_login_at;
  ASSERT_TRUE(first);
  (void)login(app(), "asha", "wrong-password");
  // A refused password must not move the time.
  EXPECT_EQ(stored(id).last_login_at, first);
}

TEST_F(UserStoreTest, UnreadableRoleFailsTheWholeList) {
  add_account(AccountSpec("asha"));
  // Splitting at the comma leaves " store" with its leading space, which is no role name; the
  // error text ends in that piece, hence the two spaces below.
  sql("UPDATE users SET extra_roles = 'cashier, store'");
  auto db = lock_db(app());
  auto list = list_user_accounts(**db);
  ASSERT_FALSE(list);
  ASSERT_TRUE(list.error().domain);
  EXPECT_EQ(list.error().domain->text, "role  store");
}

}  // namespace
}  // namespace rv::app
