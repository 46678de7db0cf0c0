export type { BootStatus } from "../../lib/wire.gen";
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
] as const;
export type Permission = (typeof PERMISSIONS)[number];

export type Role = "admin" | "pharmacist" | "store" | "cashier";

/** An account as the front end sees it; hashes and lockout columns never leave the core. */
export interface User {
  id: string;
  username: string;
  display_name: string;
  role: Role | string;
  extra_roles: string[];
  active: boolean;
  must_change_pw: boolean;
  qualification: string;
  registration_no: string;
  has_signature: boolean;
  version: number;
  is_owner: boolean;
  last_login_at: number | null;
}

export interface SessionInfo {
  token: string;
  user: User;
  permissions: Permission[];
  shop_name: string;
}

