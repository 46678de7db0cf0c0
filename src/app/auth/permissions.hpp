#pragma once
// The fixed matrix of four roles onto seventeen permissions. What a user may do is the union
// of what the main role and each extra role grant. No setting or row changes the matrix.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "app/wire/wire_enum.hpp"
#include "domain/enums.hpp"

namespace rv::app {

// Declaration order is the order of the permission list the front end receives.
enum class Permission : std::uint8_t {
  CustomersRead, CustomersWrite, SalesWrite, SalesReturn, SalesCancel, ScheduleOverride,
  RegistersRead, CatalogWrite, StockAdjust, PurchasesWrite, CostView, ReportsFinance, DayClose,
  UsersManage, SettingsManage, BackupManage, AuditRead
};

inline constexpr std::size_t kPermissionCount = 17;

inline constexpr std::array<Permission, kPermissionCount> kAllPermissions{
    Permission::CustomersRead,  Permission::CustomersWrite,   Permission::SalesWrite,
    Permission::SalesReturn,    Permission::SalesCancel,      Permission::ScheduleOverride,
    Permission::RegistersRead,  Permission::CatalogWrite,     Permission::StockAdjust,
    Permission::PurchasesWrite, Permission::CostView,         Permission::ReportsFinance,
    Permission::DayClose,       Permission::UsersManage,      Permission::SettingsManage,
    Permission::BackupManage,   Permission::AuditRead};

// One cell of the matrix. Admin grants everything.
bool role_grants(domain::Role role, Permission permission);

// Whether the main role or any extra role grants the permission. Pure.
bool role_has_permission(domain::Role role, std::span<const domain::Role> extra_roles,
                         Permission permission);

// Every permission the roles grant, each once, in Permission order.
std::vector<Permission> granted_permissions(domain::Role role,
                                            std::span<const domain::Role> extra_roles);

}  // namespace rv::app

namespace rv::app::wire {
template <>
struct WireEnum<Permission> {
  static constexpr auto names = std::to_array<std::string_view>(
      {"customers_read", "customers_write", "sales_write", "sales_return", "sales_cancel",
       "schedule_override", "registers_read", "catalog_write", "stock_adjust", "purchases_write",
       "cost_view", "reports_finance", "day_close", "users_manage", "settings_manage",
       "backup_manage", "audit_read"});
};
static_assert(WireEnum<Permission>::names.size() == kPermissionCount);
}  // namespace rv::app::wire
