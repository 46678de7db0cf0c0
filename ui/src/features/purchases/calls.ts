import type { Caller } from "../../lib/api";
import { MEDICINES_KEY, PURCHASE_BOARD_KEY, PURCHASE_KEY, PURCHASES_KEY, purchaseKey, SALES_TODAY_KEY, SUPPLIERS_KEY, supplierKey } from "../../lib/queryKeys";
import type { PaidNowIn, Purchase, PurchaseInputIn, PurchaseOrder, PurchaseLineInputIn, PurchaseQueryIn } from "../../lib/wire.gen";
export type {
  DocTotals, LastBuy, LineCalc, PoDetail, Purchase, PurchaseDetail, PurchaseLine, PurchaseListPage, PurchaseListRow,
  PurchaseOrder, PurchaseOrderLine, PurchaseQuoteLine, PurchaseQuoteView, PurchaseReturn,
} from "../../lib/wire.gen";

export { MEDICINES_KEY, PURCHASE_BOARD_KEY, PURCHASE_KEY, PURCHASES_KEY, purchaseKey, SALES_TODAY_KEY, SUPPLIERS_KEY, supplierKey };

export type Supply = Purchase["supply"];

export type PurchaseQuery = Required<Pick<PurchaseQueryIn, "from" | "q" | "supplier_id" | "limit">>;

/** What `quote_purchase` and `post_purchase` take: every field, as the entry sends them. */
export type PurchaseLineInput = Required<PurchaseLineInputIn>;
export type PaidNow = Required<PaidNowIn>;
export type PurchaseInput = Required<Omit<PurchaseInputIn, "lines" | "paid">> & { lines: PurchaseLineInput[]; paid: PaidNow | null };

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
export type PoStatus = PurchaseOrder["status"];

export const poKey = (id: string) => ["po", id] as const;
export const poDetail = (api: Caller, id: string) => api("po_detail", { id });
