/*
 * Checks the role matrix against a second copy written out by hand, so a change to a grant has to
 * be made in both places. The first test reads it cell by cell; the others check the lists and
 * unions built on it, for main roles alone and together with extra ones.
 */
#include "app/auth/permissions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rv::app {
namespace {

using domain::Role;

// One permission's expected row. Admin has its own column here, although the tested code grants it
// without one.
struct MatrixCase {
  std::string_view key;
  bool admin, pharmacist, store, cashier;
};

// The whole matrix, in Permission order.
constexpr MatrixCase kMatrix[] = {
    {"customers_read", true, true, true, true},
    {"customers_write", true, true, false, true},
    {"sales_write", true, true, false, true},
    {"sales_return", true, true, false, false},
    {"sales_cancel", true, false, false, false},
    {"schedule_override", true, true, false, false},
    {"registers_read", true, true, false, false},
    {"catalog_write", true, true, true, false},
    {"stock_adjust", true, false, true, false},
    {"purchases_write", true, false, true, false},
    {"cost_view", true, false, true, false},
    {"reports_finance", true, false, false, false},
    {"day_close", true, true, false, true},
    {"users_manage", true, false, false, false},
    {"settings_manage", true, false, false, false},
    {"backup_manage", true, false, false, false},
    {"audit_read", true, false, false, false},
};

TEST(Permissions, RoleMatrix) {
  // Must hold before the loop, which reads both tables with one index.
  ASSERT_EQ(std::size(kMatrix), kAllPermissions.size());
  for (std::size_t i = 0; i < kAllPermissions.size(); ++i) {
    const Permission p = kAllPermissions[i];
    const MatrixCase& c = kMatrix[i];
    SCOPED_TRACE(c.key);
    // Ties the row to the permission: if the two orders drift apart, the name fails along with the
    // grants.
    EXPECT_EQ(wire::wire_name(p), c.key);
    EXPECT_EQ(role_grants(Role::Admin, p), c.admin);
    EXPECT_EQ(role_grants(Role::Pharmacist, p), c.pharmacist);
    EXPECT_EQ(role_grants(Role::Store, p), c.store);
    EXPECT_EQ(role_grants(Role::Cashier, p), c.cashier);
  }
}

// Turns the list into wire names, so the expected lists can be written as words and the order is
// compared too.
std::vector<std::string> keys(Role role, std::vector<Role> extra) {
  std::vector<std::string> out;
  for (Permission p : granted_permissions(role, extra)) out.emplace_back(wire::wire_name(p));
  return out;
}

TEST(Permissions, GrantedListsAreUnionsInPermissionOrder) {
  struct Case {
    const char* name;
    Role role;
    std::vector<Role> extra;
    std::vector<std::string> expected;
  };
  // Cashier with store gives 4 + 5 - 1 = 8 names, as both hold customers_read; catalog_write lands
  // before day_close instead of after the cashier's list.
  const Case cases[] = {
      {"cashier", Role::Cashier, {}, {"customers_read", "customers_write", "sales_write", "day_close"}},
      {"store", Role::Store, {}, {"customers_read", "catalog_write", "stock_adjust", "purchases_write", "cost_view"}},
      {"pharmacist",
       Role::Pharmacist,
       {},
       {"customers_read", "customers_write", "sales_write", "sales_return", "schedule_override",
        "registers_read", "catalog_write", "day_close"}},
      {"cashier with store",
       Role::Cashier,
       {Role::Store},
       {"customers_read", "customers_write", "sales_write", "catalog_write", "stock_adjust",
        "purchases_write", "cost_view", "day_close"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keys(c.role, c.extra), c.expected);
  }
  // Each permission is listed at most once, so a size of 17 means that none is left out.
  EXPECT_EQ(granted_permissions(Role::Admin, {}).size(), kPermissionCount);
}

TEST(Permissions, ExtraRolesAddButNeverBeyondTheirOwn) {
  const std::vector<Role> store{Role::Store};
  EXPECT_TRUE(role_has_permission(Role::Cashier, store, Permission::PurchasesWrite));
  EXPECT_TRUE(role_has_permission(Role::Cashier, store, Permission::CostView));
  // Neither role holds sales_return, so the union cannot bring it in.
  EXPECT_FALSE(role_has_permission(Role::Cashier, store, Permission::SalesReturn));
  EXPECT_FALSE(role_has_permission(Role::Pharmacist, {}, Permission::SalesCancel));
  EXPECT_TRUE(role_has_permission(Role::Admin, store, Permission::AuditRead));
}

}  // namespace
}  // namespace rv::app
