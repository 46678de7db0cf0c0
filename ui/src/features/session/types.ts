import type { SessionInfo } from "../../lib/wire.gen";

export type { BootStatus, SessionInfo, User } from "../../lib/wire.gen";

export type Permission = SessionInfo["permissions"][number];

// Every permission the core can grant, listed for screens that walk them all.
export const PERMISSIONS = [
  "customers_read",
  "customers_write",
  "sales_write",
  "sales_return",
  "sales_cancel",
  "schedule_override",
  "registers_read",
  "catalog_write",
  "stock_adjust",
  "purchases_write",
  "cost_view",
  "reports_finance",
  "day_close",
  "users_manage",
  "settings_manage",
  "backup_manage",
  "audit_read",
] as const satisfies readonly Permission[];
