import type { Caller } from "../../lib/api";
import type { Medicine } from "../inventory";
import type { ShopSettings } from "../shop-settings";
import type { Supplier, SupplierPayMode } from "../suppliers";
import { MEDICINES_KEY, PURCHASE_BOARD_KEY, PURCHASE_KEY, PURCHASES_KEY, purchaseKey, SALES_TODAY_KEY, SUPPLIERS_KEY, supplierKey } from "../../lib/queryKeys";
import type { Purchase, PurchaseOrder, PurchaseOrderLine } from "../../lib/wire.gen";
export type {
  DocTotals, LastBuy, LineCalc, Purchase, PurchaseDetail, PurchaseLine, PurchaseOrder, PurchaseOrderLine,
  PurchaseQuoteLine, PurchaseQuoteView, PurchaseReturn,
} from "../../lib/wire.gen";

export { MEDICINES_KEY, PURCHASE_BOARD_KEY, PURCHASE_KEY, PURCHASES_KEY, purchaseKey, SALES_TODAY_KEY, SUPPLIERS_KEY, supplierKey };

export type Supply = Purchase["supply"];

/** One row of the bills table. */
export interface PurchaseRow {
  id: string;
  grn_no: string;
  received_date: string;
  supplier_id: string;
  supplier_name: string;
  invoice_no: string;
  invoice_date: string;
  items: number;
  total: number;
  status: "posted" | "cancelled";
  by_name: string | null;
  due: number;
  due_date: string;
}

export interface PurchasePage {
  rows: PurchaseRow[];
  total: number;
  amount: number;
}

export interface PurchaseQuery {
  from: string;
  q: string;
  supplier_id: string | null;
  limit: number;
}

export interface PurchaseLineInput {
  medicine_id: string;
  batch_no: string;
  expiry: string;
  mfg_date: null;
  mrp: number;
  sale: null;
  qty: number;
  free: number;
  rate: number;
  discount_bp: number;
  gst_bp: number;
}

export interface PaidNow {
  amount: number;
  mode: SupplierPayMode;
  pay_ref: string;
}

export interface PurchaseInput {
  request_id: string;
  supplier_id: string;
  invoice_no: string;
  invoice_date: string;
  invoice_total: number | null;
  lines: PurchaseLineInput[];
  note: string;
  paid: PaidNow | null;
  po_id: string | null;
}

export const purchasesKey = (q: PurchaseQuery) => ["purchases", "list", q.from, q.q, q.limit] as const;
export const supplierBillsKey = (supplierId: string) => ["purchases", "supplier", supplierId] as const;

export const listPurchases = (api: Caller, q: PurchaseQuery) =>
  api("list_purchases", { query: { from: q.from, to: "", q: q.q, supplier_id: q.supplier_id, status: null, limit: q.limit, offset: 0 } });
export const purchaseDetail = (api: Caller, id: string) => api("purchase_detail", { id });
export const cancelPurchase = (api: Caller, id: string, version: number, reason: string) =>
  api("cancel_purchase", { id, version, reason });
export const quotePurchase = (api: Caller, input: PurchaseInput) => api("quote_purchase", { input });
export const postPurchase = (api: Caller, input: PurchaseInput) => api("post_purchase", { input });
export const purchaseQuoteKey = (asked: string) => ["purchase-quote", asked] as const;
/** The medicine search of a purchase entry, or of a pick elsewhere (an order, a return). */
export const itemSearchKey = (entry: boolean | undefined, text: string) => [entry ? "purchase-search" : "med-pick", text] as const;

// The order a purchase bill is received against: the order screens build on these.
export type PoStatus = "open" | "partial" | "received" | "closed" | "cancelled";

export interface PoDetail {
  po: PurchaseOrder;
  lines: PurchaseOrderLine[];
  medicines: Medicine[];
  supplier: Supplier;
  shop: ShopSettings;
  editable: boolean;
}

export const poKey = (id: string) => ["po", id] as const;
export const poDetail = (api: Caller, id: string) => api("po_detail", { id });
