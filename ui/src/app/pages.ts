// Every page of the signed-in application, once: its route, who may see it, its title, its
// sidebar entry and its screen. The shell draws the sidebar from this list (in this order) and
// shows the page the route names; nothing else lists pages.
//
// To add a screen: build it in its feature folder (ui/src/features/<area>/) as the default
// export of its module, taking `PageProps`, and point its entry here at it:
//   screen: () => import("../features/audit/AuditPage"),
// It is loaded the first time it is shown. A page without `screen` shows "Not available yet".
import type { ComponentType } from "react";
import type { PageProps } from "../lib/pageProps";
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
import { type Can, hasCountAccess, hasPurchaseAccess, hasReportAccess } from "../features/session";

export type { PageProps };

export interface PageEntry<K extends string = string> {
  /** Names the page: the `data-page` mark of the page area, and what `otherwise` and `lights` name. */
  key: K;
  /**
   * The route after "#/": fixed pieces, ":name" for a required value and ":name?" for an
   * optional one; ":id" becomes `PageProps.id`, other values `params`. Pieces after the
   * pattern are ignored, and where several patterns fit, fixed pieces win from the left.
   */
  path: string;
  title: string;
  /** Who may see the page; without one everybody may, and the screen and the core check. */
  guard?: (can: Can) => boolean;
  /**
   * Shown instead when the guard fails or a required value is missing (the home page when not
   * named). Its own guard applies in turn, unless `fallbackUnchecked`; values it takes by the
   * same name are carried over.
   */
  otherwise?: NoInfer<K>;
  fallbackUnchecked?: boolean;
  /** An entry of the sidebar, shown by `shown` (the page's guard when not given). */
  sidebar?: { label: string; icon: LucideIcon; shown?: (can: Can) => boolean };
  /** For a detail page: the sidebar entry lit while it shows. */
  lights?: NoInfer<K>;
  /** The screen, loaded on first use. */
  screen?: () => Promise<{ default: ComponentType<PageProps> }>;
}

// Keeps each page's key as a literal, so `otherwise` and `lights` can only name pages.
const definePages = <const K extends string>(pages: readonly PageEntry<K>[]) => pages;

const sells = (c: Can) => c("sales_write");
// The core shows bills to everyone but a store keeper, who has neither of these.
const seesBills = (c: Can) => c("sales_write") || c("reports_finance");
const readsCustomers = (c: Can) => c("customers_read");
const writesPurchases = (c: Can) => hasPurchaseAccess(c) && c("purchases_write");

export const PAGES = definePages([
  {
    key: "today",
    path: "home",
    title: "Today",
    sidebar: { label: "Today", icon: House },
    screen: () => import("../features/today/TodayPage"),
  },
  {
    key: "counter",
    path: "counter",
    title: "Counter",
    guard: sells,
    sidebar: { label: "Counter", icon: ShoppingCart },
    screen: () => import("../features/counter/CounterPage"),
  },

  {
    key: "bills",
    path: "bills",
    title: "Bills",
    guard: seesBills,
    sidebar: { label: "Bills", icon: ReceiptText },
    screen: () => import("../features/bills/BillsPage"),
  },
  { key: "bill", path: "bill/:id", title: "Bill", guard: seesBills, otherwise: "bills", lights: "bills", screen: () => import("../features/bills/BillPage") },
  {
    key: "bill-return",
    path: "bill/:id/return",
    title: "Sale return",
    guard: seesBills,
    otherwise: "bills",
    lights: "bills",
    screen: () => import("../features/bills/BillPage"),
  },

  {
    key: "customers",
    path: "customers",
    title: "Customers",
    guard: readsCustomers,
    sidebar: { label: "Customers", icon: Contact },
    screen: () => import("../features/customers/CustomersPage"),
  },
  {
    key: "customer",
    path: "customer/:id",
    title: "Customer",
    guard: readsCustomers,
    otherwise: "customers",
    fallbackUnchecked: true,
    lights: "customers",
    screen: () => import("../features/customers/CustomerPage"),
  },

  {
    key: "boards",
    path: "boards/:id?",
    title: "Boards",
    sidebar: { label: "Boards", icon: SquareKanban },
    screen: () => import("../features/boards/BoardsPage"),
  },

  {
    key: "purchases",
    path: "purchases",
    title: "Purchases",
    guard: hasPurchaseAccess,
    sidebar: { label: "Purchases", icon: PackagePlus },
    screen: () => import("../features/purchases/PurchasesPage"),
  },
  {
    key: "purchase-new",
    path: "purchase/new/:supplier?",
    title: "New purchase bill",
    guard: writesPurchases,
    otherwise: "purchases",
    lights: "purchases",
    screen: () => import("../features/purchases/PurchaseEntryPage"),
  },
  {
    key: "purchase-receive",
    path: "purchase/receive/:order",
    title: "Receive purchase order",
    guard: writesPurchases,
    otherwise: "purchases",
    lights: "purchases",
    screen: () => import("../features/purchases/ReceiveOrderPage"),
  },
  {
    key: "purchase",
    path: "purchase/:id",
    title: "Purchase bill",
    guard: hasPurchaseAccess,
    otherwise: "purchases",
    lights: "purchases",
    screen: () => import("../features/purchases/PurchasePage"),
  },
  {
    key: "pos",
    path: "pos",
    title: "Purchase orders",
    guard: hasPurchaseAccess,
    lights: "purchases",
    screen: () => import("../features/purchase-orders/PosPage"),
  },
  {
    key: "po-new",
    path: "po/new/:supplier?",
    title: "New purchase order",
    guard: writesPurchases,
    otherwise: "pos",
    lights: "purchases",
    screen: () => import("../features/purchase-orders/PoFormPage"),
  },
  {
    key: "po-edit",
    path: "po/:id/edit",
    title: "Edit purchase order",
    guard: writesPurchases,
    otherwise: "po",
    lights: "purchases",
    screen: () => import("../features/purchase-orders/PoFormPage"),
  },
  {
    key: "po",
    path: "po/:id",
    title: "Purchase order",
    guard: hasPurchaseAccess,
    otherwise: "pos",
    lights: "purchases",
    screen: () => import("../features/purchase-orders/PoPage"),
  },
  {
    key: "preturns",
    path: "preturns",
    title: "Returns to suppliers",
    guard: hasPurchaseAccess,
    lights: "purchases",
    screen: () => import("../features/purchase-returns/DebitNotesPage"),
  },
  {
    key: "preturn-new",
    path: "preturn/new/:supplier?/:purchase?",
    title: "New debit note",
    guard: writesPurchases,
    otherwise: "preturns",
    lights: "purchases",
    screen: () => import("../features/purchase-returns/ReturnEntryPage"),
  },
  {
    key: "preturn",
    path: "preturn/:id",
    title: "Debit note",
    guard: hasPurchaseAccess,
    otherwise: "preturns",
    lights: "purchases",
    screen: () => import("../features/purchase-returns/DebitNotePage"),
  },

  {
    key: "suppliers",
    path: "suppliers",
    title: "Suppliers",
    guard: hasPurchaseAccess,
    sidebar: { label: "Suppliers", icon: Truck },
    screen: () => import("../features/suppliers/SuppliersPage"),
  },
  {
    key: "supplier",
    path: "supplier/:id",
    title: "Supplier",
    guard: hasPurchaseAccess,
    otherwise: "suppliers",
    lights: "suppliers",
    screen: () => import("../features/supplier-account/SupplierPage"),
  },

  {
    key: "day-close",
    path: "day-close",
    title: "Day close",
    guard: (c) => c("day_close"),
    sidebar: { label: "Day close", icon: Vault },
    screen: () => import("../features/day-close/DayClosePage"),
  },
  {
    key: "reports",
    path: "reports",
    title: "Reports",
    guard: hasReportAccess,
    sidebar: { label: "Reports", icon: ChartColumn },
    screen: () => import("../features/reports/ReportsPage"),
  },

  {
    key: "inventory",
    path: "inventory/:id?",
    title: "Inventory",
    sidebar: { label: "Inventory", icon: Pill },
    screen: () => import("../features/inventory/InventoryPage"),
  },
  {
    key: "inventory-import",
    path: "inventory/import",
    title: "Import a stock list",
    guard: (c) => c("catalog_write"),
    otherwise: "inventory",
    screen: () => import("../features/imports/ImportPage"),
  },
  {
    key: "counts",
    path: "counts",
    title: "Stock counts",
    guard: hasCountAccess,
    lights: "inventory",
    screen: () => import("../features/counts/CountsPage"),
  },
  {
    key: "count",
    path: "count/:id",
    title: "Stock count",
    guard: hasCountAccess,
    lights: "inventory",
    screen: () => import("../features/counts/CountPage"),
  },

  {
    key: "shop-settings",
    path: "shop-settings",
    title: "Shop settings",
    sidebar: { label: "Shop settings", icon: Store, shown: (c) => c("settings_manage") },
    screen: () => import("../features/shop-settings/ShopSettingsPage"),
  },
  {
    key: "bill-design",
    path: "shop-settings/bill",
    title: "Bill design",
    lights: "shop-settings",
    screen: () => import("../features/shop-settings/BillDesignPage"),
  },
  {
    key: "users",
    path: "users",
    title: "Staff",
    guard: (c) => c("users_manage"),
    sidebar: { label: "Staff", icon: Users },
    screen: () => import("../features/staff/StaffPage"),
  },
  {
    key: "settings",
    path: "settings/:id?",
    title: "Settings",
    sidebar: { label: "Settings", icon: Settings },
    screen: () => import("../features/settings/SettingsPage"),
  },
]);

export type PageKey = (typeof PAGES)[number]["key"];
