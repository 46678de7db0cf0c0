/*
 * Answers which permissions a user's roles give. The matrix holds one row per permission with a
 * flag for three roles; Admin has no column and is granted in code. Single-cell look-ups feed the
 * union over the main and extra roles, and that union, asked for each permission in turn, yields
 * the list. There is no state here, so the calls need no order.
 */
#include "app/auth/permissions.hpp"

#include <algorithm>

namespace rv::app {
namespace {

using domain::Role;

struct MatrixRow {
  bool pharmacist;
  bool store;
  bool cashier;  // admin: always yes
};

// Rows in Permission order (pharmacist, store, cashier).
constexpr std::array<MatrixRow, kPermissionCount> kMatrix{{
    {true, true, true},  // customers_read
    {true, false, true},  // customers_write
    {true, false, true},  // sales_write
    {true, false, false},  // sales_return
    {false, false, false},  // sales_cancel
    {true, false, false},  // schedule_override
    {true, false, false},  // registers_read
    {true, true, false},  // catalog_write
    {false, true, false},  // stock_adjust
    {false, true, false},  // purchases_write
    {false, true, false},  // cost_view
    {false, false, false},  // reports_finance
    {true, false, true},  // day_close
    {false, false, false},  // users_manage
    {false, false, false},  // settings_manage
    {false, false, false},  // backup_manage
    {false, false, false},  // audit_read
}};

// The enum value is the row index, so a permission added or moved in the enum needs the same
// change in the matrix: StockAdjust is 8 and reads the ninth row. A row missing at the end would
// read as all false.
const MatrixRow& row_of(Permission permission) {
  return kMatrix[static_cast<std::size_t>(permission)];
}

}  // namespace

bool role_grants(Role role, Permission permission) {
  const MatrixRow& row = row_of(permission);
  switch (role) {
    case Role::Admin: return true;
    case Role::Pharmacist: return row.pharmacist;
    case Role::Store: return row.store;
    case Role::Cashier: return row.cashier;
  }
  // A role value outside the cases above is granted nothing.
  return false;
}

bool role_has_permission(Role role, std::span<const Role> extra_roles, Permission permission) {
  if (role_grants(role, permission)) return true;
  return std::ranges::any_of(extra_roles,
                             [&](Role extra) { return role_grants(extra, permission); });
}

std::vector<Permission> granted_permissions(Role role, std::span<const Role> extra_roles) {
  std::vector<Permission> granted;
  for (Permission permission : kAllPermissions) {
    if (role_has_permission(role, extra_roles, permission)) granted.push_back(permission);
  }
  return granted;
}

}  // namespace rv::app
