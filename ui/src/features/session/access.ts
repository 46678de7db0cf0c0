import type { Permission } from "./types";

/** The session's permission test (`can` of the session context). */
export type Can = (p: Permission) => boolean;

// Rules that combine permissions; screens, the sidebar and the routes share them.
export const hasPurchaseAccess = (can: Can) => can("purchases_write") || can("cost_view");
export const hasReportAccess = (can: Can) =>
  can("reports_finance") || can("registers_read") || can("cost_view") || can("stock_adjust");
export const hasCountAccess = (can: Can) => can("stock_adjust") || can("cost_view");
