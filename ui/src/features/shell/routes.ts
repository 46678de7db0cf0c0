import {
  ChartColumn,
  Contact,
  House,
  PackagePlus,
  Pill,
  ReceiptText,
  Settings,
  ShoppingCart,
  SquareKanban,
  Store,
  Truck,
  Users,
  Vault,
  type LucideIcon,
} from "lucide-react";
import type { Permission } from "../session/types";

export type Can = (p: Permission) => boolean;

export const hasPurchaseAccess = (can: Can) => can("purchases_write") || can("cost_view");
export const hasReportAccess = (can: Can) =>
  can("reports_finance") || can("registers_read") || can("cost_view") || can("stock_adjust");
const hasCountAccess = (can: Can) => can("stock_adjust") || can("cost_view");

export interface SidebarEntry {
  route: string;
  label: string;
  icon: LucideIcon;
  shown: (can: Can) => boolean;
}

const always = () => true;

export const SIDEBAR: readonly SidebarEntry[] = [
  { route: "home", label: "Today", icon: House, shown: always },
  { route: "counter", label: "Counter", icon: ShoppingCart, shown: (c) => c("sales_write") },
  { route: "bills", label: "Bills", icon: ReceiptText, shown: (c) => c("sales_write") || c("reports_finance") },
  { route: "customers", label: "Customers", icon: Contact, shown: (c) => c("customers_read") },
  { route: "boards", label: "Boards", icon: SquareKanban, shown: always },
  { route: "purchases", label: "Purchases", icon: PackagePlus, shown: hasPurchaseAccess },
  { route: "suppliers", label: "Suppliers", icon: Truck, shown: hasPurchaseAccess },
  { route: "day-close", label: "Day close", icon: Vault, shown: (c) => c("day_close") },
  { route: "reports", label: "Reports", icon: ChartColumn, shown: hasReportAccess },
  { route: "inventory", label: "Inventory", icon: Pill, shown: always },
  { route: "shop-settings", label: "Shop settings", icon: Store, shown: (c) => c("settings_manage") },
  { route: "users", label: "Staff", icon: Users, shown: (c) => c("users_manage") },
  { route: "settings", label: "Settings", icon: Settings, shown: always },
];

export function visibleEntries(can: Can): SidebarEntry[] {
  return SIDEBAR.filter((e) => e.shown(can));
}

const DETAIL_OF: Record<string, string> = {
  bill: "bills",
  customer: "customers",
  purchase: "purchases",
  pos: "purchases",
  po: "purchases",
  preturns: "purchases",
  preturn: "purchases",
  supplier: "suppliers",
  counts: "inventory",
  count: "inventory",
};

/** The sidebar entry lit for a route: its own, the one its detail belongs to, else Today. */
export function litEntry(pieces: readonly string[], visible: readonly SidebarEntry[]): string {
  const first = pieces[0] ?? "home";
  const shown = (r: string) => visible.some((e) => e.route === r);
  if (shown(first)) return first;
  const mapped = DETAIL_OF[first];
  if (mapped && shown(mapped)) return mapped;
  return "home";
}

export type PageKey =
  | "today"
  | "counter"
  | "bills"
  | "bill"
  | "bill-return"
  | "customers"
  | "customer"
  | "purchases"
  | "purchase-new"
  | "purchase-receive"
  | "purchase"
  | "pos"
  | "po-new"
  | "po-edit"
  | "po"
  | "preturns"
  | "preturn-new"
  | "preturn"
  | "suppliers"
  | "supplier"
  | "inventory"
  | "inventory-import"
  | "counts"
  | "count"
  | "day-close"
  | "reports"
  | "boards"
  | "users"
  | "shop-settings"
  | "bill-design"
  | "settings";

export interface ResolvedPage {
  page: PageKey;
  /** the record's id, or the sub-page (inventory filter, boards tab, settings tab) */
  id?: string;
  /** extra presets: supplier id, purchase id, order id */
  params?: string[];
}

/** Which page a route shows for a session's permissions; a failed condition gives the fallback. */
export function resolvePage(pieces: readonly string[], can: Can): ResolvedPage {
  const [first = "home", second, third, fourth] = pieces;
  const pa = hasPurchaseAccess(can);
  const pw = pa && can("purchases_write");
  const p = (page: PageKey, id?: string, params?: (string | undefined)[]): ResolvedPage => {
    const r: ResolvedPage = { page };
    if (id !== undefined) r.id = id;
    const ps = params?.filter((x): x is string => x !== undefined);
    if (ps && ps.length) r.params = ps;
    return r;
  };
  const today = p("today");
  switch (first) {
    case "counter":
      return can("sales_write") ? p("counter") : today;
    case "bills":
      return p("bills");
    case "bill":
      if (!second) return p("bills");
      return third === "return" ? p("bill-return", second) : p("bill", second);
    case "customers":
      return can("customers_read") ? p("customers") : today;
    case "customer":
      return second && can("customers_read") ? p("customer", second) : p("customers");
    case "purchases":
      return pa ? p("purchases") : today;
    case "purchase":
      if (second === "new") return pw ? p("purchase-new", undefined, [third]) : pa ? p("purchases") : today;
      if (second === "receive") {
        if (!third) return pa ? p("purchases") : today;
        return pw ? p("purchase-receive", undefined, [third]) : pa ? p("purchases") : today;
      }
      if (!pa) return today;
      return second ? p("purchase", second) : p("purchases");
    case "pos":
      return pa ? p("pos") : today;
    case "po":
      if (second === "new") return pw ? p("po-new", undefined, [third]) : pa ? p("pos") : today;
      if (!pa) return today;
      if (!second) return p("pos");
      if (third === "edit") return pw ? p("po-edit", second) : p("po", second);
      return p("po", second);
    case "preturns":
      return pa ? p("preturns") : today;
    case "preturn":
      if (second === "new") return pw ? p("preturn-new", undefined, [third, fourth]) : pa ? p("preturns") : today;
      if (!pa) return today;
      return second ? p("preturn", second) : p("preturns");
    case "suppliers":
      return pa ? p("suppliers") : today;
    case "supplier":
      return second && pa ? p("supplier", second) : p("suppliers");
    case "inventory":
      if (second === "import") return can("catalog_write") ? p("inventory-import") : p("inventory");
      return p("inventory", second);
    case "counts":
      return hasCountAccess(can) ? p("counts") : today;
    case "count":
      return second && hasCountAccess(can) ? p("count", second) : today;
    case "day-close":
      return can("day_close") ? p("day-close") : today;
    case "reports":
      return hasReportAccess(can) ? p("reports") : today;
    case "boards":
      return p("boards", second);
    case "users":
      return p("users");
    case "shop-settings":
      return second === "bill" ? p("bill-design") : p("shop-settings");
    case "settings":
      return p("settings", second);
    default:
      return today;
  }
}

export const PAGE_TITLES: Record<PageKey, string> = {
  today: "Today",
  counter: "Counter",
  bills: "Bills",
  bill: "Bill",
  "bill-return": "Sale return",
  customers: "Customers",
  customer: "Customer",
  purchases: "Purchases",
  "purchase-new": "New purchase bill",
  "purchase-receive": "Receive purchase order",
  purchase: "Purchase bill",
  pos: "Purchase orders",
  "po-new": "New purchase order",
  "po-edit": "Edit purchase order",
  po: "Purchase order",
  preturns: "Returns to suppliers",
  "preturn-new": "New debit note",
  preturn: "Debit note",
  suppliers: "Suppliers",
  supplier: "Supplier",
  inventory: "Inventory",
  "inventory-import": "Import a stock list",
  counts: "Stock counts",
  count: "Stock count",
  "day-close": "Day close",
  reports: "Reports",
  boards: "Boards",
  users: "Staff",
  "shop-settings": "Shop settings",
  "bill-design": "Bill design",
  settings: "Settings",
};
