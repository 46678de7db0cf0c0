import { describe, expect, it } from "vitest";
import { type Can, type Permission, PERMISSIONS } from "../features/session";
import { PAGES } from "./pages";
import { litEntry, resolveRoute, visibleEntries } from "./routing";

const ROLE_PERMS: Record<string, readonly Permission[]> = {
  admin: PERMISSIONS,
  pharmacist: ["customers_read", "customers_write", "sales_write", "sales_return", "schedule_override", "registers_read", "catalog_write", "day_close"],
  store: ["customers_read", "catalog_write", "stock_adjust", "purchases_write", "cost_view"],
  cashier: ["customers_read", "customers_write", "sales_write", "day_close"],
  costOnly: ["cost_view"],
  nothing: [],
};
const canOf = (role: string): Can => (p) => ROLE_PERMS[role]!.includes(p);

describe("sidebar entries per role", () => {
  it.each([
    ["admin", ["home", "counter", "bills", "customers", "boards", "purchases", "suppliers", "day-close", "reports", "inventory", "shop-settings", "users", "settings"]],
    ["pharmacist", ["home", "counter", "bills", "customers", "boards", "day-close", "reports", "inventory", "settings"]],
    ["store", ["home", "customers", "boards", "purchases", "suppliers", "reports", "inventory", "settings"]],
    ["cashier", ["home", "counter", "bills", "customers", "boards", "day-close", "inventory", "settings"]],
    ["nothing", ["home", "boards", "inventory", "settings"]],
  ])("%s", (role, routes) => {
    expect(visibleEntries(canOf(role)).map((e) => e.route)).toEqual(routes);
  });
});

describe("route × permission", () => {
  const rows: [string, string, string, object?][] = [
    // route, role, page, extra
    ["", "cashier", "today"],
    ["home", "cashier", "today"],
    ["nowhere/at/all", "admin", "today"],
    ["counter", "cashier", "counter"],
    ["counter", "store", "today"],
    ["bills", "store", "today"],
    ["bills", "pharmacist", "bills"],
    ["bill/b1", "store", "today"],
    ["bill/b1/return", "store", "today"],
    ["bill", "cashier", "bills"],
    ["bill/b1", "cashier", "bill", { id: "b1" }],
    ["bill/b1/return", "pharmacist", "bill-return", { id: "b1" }],
    ["customers", "cashier", "customers"],
    ["customers", "nothing", "today"],
    ["customer/c1", "cashier", "customer", { id: "c1" }],
    ["customer", "cashier", "customers"],
    ["customer/c1", "nothing", "customers"],
    ["purchases", "cashier", "today"],
    ["purchases", "costOnly", "purchases"],
    ["purchase/new", "costOnly", "purchases"],
    ["purchase/new", "cashier", "today"],
    ["purchase/new", "store", "purchase-new"],
    ["purchase/new/s9", "store", "purchase-new", { params: ["s9"] }],
    ["purchase/receive/o3", "store", "purchase-receive", { params: ["o3"] }],
    ["purchase/receive/o3", "costOnly", "purchases"],
    ["purchase/receive/o3", "cashier", "today"],
    ["purchase/p1", "costOnly", "purchase", { id: "p1" }],
    ["purchase/p1", "cashier", "today"],
    ["purchase", "store", "purchases"],
    ["pos", "store", "pos"],
    ["pos", "cashier", "today"],
    ["po/new/s2", "store", "po-new", { params: ["s2"] }],
    ["po/new", "costOnly", "pos"],
    ["po/new", "cashier", "today"],
    ["po/o1/edit", "store", "po-edit", { id: "o1" }],
    ["po/o1/edit", "costOnly", "po", { id: "o1" }],
    ["po/o1/edit", "cashier", "today"],
    ["po/o1", "costOnly", "po", { id: "o1" }],
    ["po", "store", "pos"],
    ["po/o1", "cashier", "today"],
    ["preturns", "store", "preturns"],
    ["preturns", "pharmacist", "today"],
    ["preturn/new/s1/p1", "store", "preturn-new", { params: ["s1", "p1"] }],
    ["preturn/new", "costOnly", "preturns"],
    ["preturn/new", "cashier", "today"],
    ["preturn/r1", "costOnly", "preturn", { id: "r1" }],
    ["preturn", "store", "preturns"],
    ["preturn/r1", "cashier", "today"],
    ["suppliers", "store", "suppliers"],
    ["suppliers", "cashier", "today"],
    ["supplier/s1", "store", "supplier", { id: "s1" }],
    ["supplier/s1", "cashier", "today"],
    ["supplier", "store", "suppliers"],
    ["inventory", "cashier", "inventory"],
    ["inventory/low", "cashier", "inventory", { id: "low" }],
    ["inventory/import", "store", "inventory-import"],
    ["inventory/import", "cashier", "inventory"],
    ["counts", "store", "counts"],
    ["counts", "costOnly", "counts"],
    ["counts", "cashier", "today"],
    ["count/k1", "store", "count", { id: "k1" }],
    ["count", "store", "today"],
    ["count/k1", "pharmacist", "today"],
    ["day-close", "cashier", "day-close"],
    ["day-close", "store", "today"],
    ["reports", "pharmacist", "reports"],
    ["reports", "store", "reports"],
    ["reports", "cashier", "today"],
    ["boards", "cashier", "boards"],
    ["boards/khata", "cashier", "boards", { id: "khata" }],
    ["users", "cashier", "today"],
    ["users", "pharmacist", "today"],
    ["users", "admin", "users"],
    ["shop-settings", "cashier", "shop-settings"],
    ["shop-settings/bill", "admin", "bill-design"],
    ["settings", "cashier", "settings"],
    ["settings/backup", "admin", "settings", { id: "backup" }],
  ];
  it.each(rows)("#/%s as %s shows %s", (route, role, page, extra) => {
    const pieces = route.split("/").filter(Boolean);
    expect(resolveRoute(pieces, canOf(role))).toEqual({ page, ...extra });
  });
});

describe("a page left open for the next user to sign in", () => {
  // What the core lets each page's screen read: a route must never land a user on a screen
  // whose data the core refuses them.
  const salesView = (c: Can) => c("sales_write") || c("reports_finance");
  const purchaseView = (c: Can) => c("purchases_write") || c("cost_view");
  const CORE_OPENS: Record<string, (c: Can) => boolean> = {
    counter: (c) => c("sales_write"),
    bills: salesView,
    bill: salesView,
    "bill-return": salesView,
    customers: (c) => c("customers_read"),
    customer: (c) => c("customers_read"),
    purchases: purchaseView,
    "purchase-new": (c) => c("purchases_write"),
    "purchase-receive": (c) => c("purchases_write"),
    purchase: purchaseView,
    pos: purchaseView,
    "po-new": (c) => c("purchases_write"),
    "po-edit": (c) => c("purchases_write"),
    po: purchaseView,
    preturns: purchaseView,
    "preturn-new": (c) => c("purchases_write"),
    preturn: purchaseView,
    suppliers: purchaseView,
    supplier: purchaseView,
    "day-close": (c) => c("day_close"),
    reports: (c) => c("reports_finance") || c("registers_read") || c("cost_view") || c("stock_adjust"),
    "inventory-import": (c) => c("catalog_write"),
    counts: (c) => c("stock_adjust") || c("cost_view"),
    count: (c) => c("stock_adjust") || c("cost_view"),
    users: (c) => c("users_manage"),
  };
  const filled = (path: string) => path.split("/").map((p) => (p.startsWith(":") ? "v1" : p));
  const roles = ["admin", "pharmacist", "store", "cashier"];
  it.each(PAGES.flatMap((p) => roles.map((role) => [p.path, role])))("#/%s as %s", (path, role) => {
    const can = canOf(role);
    const { page } = resolveRoute(filled(path), can);
    expect(CORE_OPENS[page]?.(can) ?? true, `${page} opens for ${role}`).toBe(true);
  });
});

describe("lit sidebar entry", () => {
  it.each([
    ["bill/b1", "admin", "bills"],
    ["customer/c1", "cashier", "customers"],
    ["po/o1", "store", "purchases"],
    ["preturns", "store", "purchases"],
    ["supplier/s1", "store", "suppliers"],
    ["count/k1", "store", "inventory"],
    ["counts", "store", "inventory"],
    ["purchases", "cashier", "home"],
    ["nowhere", "admin", "home"],
    ["", "admin", "home"],
    ["settings/backup", "cashier", "settings"],
  ])("#/%s as %s lights %s", (route, role, lit) => {
    const can = canOf(role);
    expect(litEntry(route.split("/").filter(Boolean), visibleEntries(can))).toBe(lit);
  });
});

describe("the page list", () => {
  // A new entry whose pattern another one shadows would never be shown.
  const filled = (path: string) => path.split("/").map((p) => (p.startsWith(":") ? "v1" : p));
  it.each(PAGES.map((p) => [p.key, p.path]))("%s is shown at %s", (key, path) => {
    expect(resolveRoute(filled(path), canOf("admin")).page).toBe(key);
  });
});
