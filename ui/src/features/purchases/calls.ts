import type { Caller } from "../../lib/api";
import type { Medicine } from "../inventory";
import type { ShopSettings } from "../shop-settings";
import type { Supplier, SupplierPayMode } from "../suppliers";
import { MEDICINES_KEY, PURCHASE_BOARD_KEY, PURCHASE_KEY, PURCHASES_KEY, purchaseKey, SALES_TODAY_KEY, SUPPLIERS_KEY, supplierKey } from "../../lib/queryKeys";
import type { PurchaseOrder, PurchaseOrderLine } from "../../lib/wire.gen";
export type { PurchaseOrder, PurchaseOrderLine } from "../../lib/wire.gen";

export { MEDICINES_KEY, PURCHASE_BOARD_KEY, PURCHASE_KEY, PURCHASES_KEY, purchaseKey, SALES_TODAY_KEY, SUPPLIERS_KEY, supplierKey };

export interface LineCalc {
  gross: number;
  discount: number;
  taxable: number;
  cgst: number;
  sgst: number;
  igst: number;
  total: number;
}

export interface DocTotals {
  gross: number;
  discount: number;
  taxable: number;
  cgst: number;
  sgst: number;
  igst: number;
  exact: number;
  round_off: number;
  grand_total: number;
}

export type Supply = "intra" | "inter" | "no_tax";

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

export interface Purchase {
  id: string;
  version: number;
  created_at: number;
  by_name: string | null;
  grn_no: string;
  received_date: string;
  supplier_id: string;
  supplier_name: string;
  supplier_gstin: string;
  supplier_state: string;
  invoice_no: string;
  invoice_date: string;
  supply: Supply;
  totals: DocTotals;
  note: string;
  status: "posted" | "cancelled";
  cancel_reason: string | null;
  cancelled_at: number | null;
  po_id: string | null;
  po_no: string | null;
}

export interface PurchaseLine {
  id: string;
  position: number;
  medicine_id: string;
  batch_id: string;
  name: string;
  hsn: string;
  pack_size: number;
  batch_no: string;
  expiry: string;
  mrp: number;
  qty: number;
  free: number;
  units: number;
  rate: number;
  discount_bp: number;
  gst_bp: number;
  calc: LineCalc;
  cost: number;
  returned_units: number;
}

export interface PurchaseReturn {
  id: string;
  created_at: number;
  by_name: string | null;
  dn_no: string;
  return_date: string;
  supplier_id: string;
  supplier_name: string;
  reason: string;
  totals: DocTotals;
  note: string;
  items: number;
}

export interface PurchaseDetail {
  purchase: Purchase;
  lines: PurchaseLine[];
  supplier: Supplier;
  due: number;
  due_date: string;
  overdue: boolean;
  cancel_blocked: string | null;
  returns: PurchaseReturn[];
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

export interface LastBuy {
  rate: number;
  discount_bp: number;
  gst_bp: number;
  mrp: number;
  supplier_name: string;
  date: string;
}

export interface PurchaseQuoteLine {
  name: string;
  pack_size: number;
  pack_label: string;
  units: number;
  gst_bp: number;
  calc: LineCalc;
  cost: number;
  sale: number;
  margin_bp: number;
  adds_to_batch: boolean;
  last_buy: LastBuy | null;
  warnings: string[];
}

export interface PurchaseQuote {
  supply: Supply;
  lines: PurchaseQuoteLine[];
  totals: DocTotals;
  exact: number;
  warnings: string[];
}

export const purchasesKey = (q: PurchaseQuery) => ["purchases", "list", q.from, q.q, q.limit] as const;
export const supplierBillsKey = (supplierId: string) => ["purchases", "supplier", supplierId] as const;

export const listPurchases = (api: Caller, q: PurchaseQuery) =>
  api("list_purchases", { query: { from: q.from, to: "", q: q.q, supplier_id: q.supplier_id, status: null, limit: q.limit, offset: 0 } });
export const purchaseDetail = (api: Caller, id: string) => (api("purchase_detail", { id }) as Promise<PurchaseDetail>);
export const cancelPurchase = (api: Caller, id: string, version: number, reason: string) =>
  (api("cancel_purchase", { id, version, reason }) as Promise<PurchaseDetail>);
export const quotePurchase = (api: Caller, input: PurchaseInput) => (api("quote_purchase", { input }) as Promise<PurchaseQuote>);
export const postPurchase = (api: Caller, input: PurchaseInput) => (api("post_purchase", { input }) as Promise<PurchaseDetail>);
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
