#include "app/auth/permissions.hpp"

#include <algorithm>

namespace rv::app {
namespace {

using domain::Role;

struct MatrixRow {
  std::string_view key;
  bool pharmacist;
  bool store;
  bool cashier;  // admin: always yes
};

// Rows in Permission order.
constexpr std::array<MatrixRow, kPermissionCount> kMatrix{{
    {"customers_read", true, true, true},
    {"customers_write", true, false, true},
    {"sales_write", true, false, true},
    {"sales_return", true, false, false},
    {"sales_cancel", false, false, false},
    {"schedule_override", true, false, false},
    {"registers_read", true, false, false},
    {"catalog_write", true, true, false},
    {"stock_adjust", false, true, false},
    {"purchases_write", false, true, false},
    {"cost_view", false, true, false},
    {"reports_finance", false, false, false},
    {"day_close", true, false, true},
    {"users_manage", false, false, false},
    {"settings_manage", false, false, false},
    {"backup_manage", false, false, false},
    {"audit_read", false, false, false},
}};

const MatrixRow& row_of(Permission permission) {
  return kMatrix[static_cast<std::size_t>(permission)];
}

}  // namespace

std::string_view permission_key(Permission permission) { return row_of(permission).key; }

bool role_grants(Role role, Permission permission) {
  const MatrixRow& row = row_of(permission);
  switch (role) {
    case Role::Admin: return true;
    case Role::Pharmacist: return row.pharmacist;
    case Role::Store: return row.store;
    case Role::Cashier: return row.cashier;
  }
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
