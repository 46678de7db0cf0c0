import type { Caller } from "../../lib/api";
import { MEDICINES_KEY, PURCHASE_KEY, PURCHASES_KEY, SUPPLIERS_KEY, supplierKey } from "../../lib/queryKeys";

export { MEDICINES_KEY, PURCHASE_KEY, PURCHASES_KEY, SUPPLIERS_KEY, supplierKey };

import type { PReturnInputIn, PReturnLineInputIn } from "../../lib/wire.gen";
export type {
  PurchaseReturn, PurchaseReturnDetail, PurchaseReturnLine, PurchaseReturnPage, PurchaseReturnQuoteView, ReturnableLine,
} from "../../lib/wire.gen";

/** What `quote_purchase_return` and `post_purchase_return` take: every field, as the entry sends them. */
export type PReturnLineInput = Required<PReturnLineInputIn>;
export type PReturnInput = Required<Omit<PReturnInputIn, "lines">> & { lines: PReturnLineInput[] };

export const returnableKey = (supplierId: string, q: string, expiringBy: string) => ["returnable", supplierId, q, expiringBy] as const;
export const preturnsKey = (supplierId: string | null) => (supplierId ? (["preturns", supplierId] as const) : (["preturns", "all"] as const));
export const preturnKey = (id: string) => ["preturn", id] as const;

export const returnableLines = (api: Caller, supplierId: string, q: string, expiringBy: string) =>
  api("returnable_lines", { supplier_id: supplierId, q, expiring_by: expiringBy });
export const quotePurchaseReturn = (api: Caller, input: PReturnInput) => api("quote_purchase_return", { input });
export const postPurchaseReturn = (api: Caller, input: PReturnInput) => api("post_purchase_return", { input });
export const listPurchaseReturns = (api: Caller, supplierId: string | null, limit: number) =>
  api("list_purchase_returns", { query: { supplier_id: supplierId, purchase_id: null, from: "", to: "", limit, offset: 0 } });
export const purchaseReturnDetail = (api: Caller, id: string) => api("purchase_return_detail", { id });
/** Every supplier, the inactive too: a return may go back to one no longer bought from. */
export const RETURN_SUPPLIERS_KEY = ["suppliers", "list", "", false, 500, "with-inactive"] as const;
export const PRETURNS_KEY = ["preturns"] as const;
export const RETURNABLE_KEY = ["returnable"] as const;
export const preturnQuoteKey = (asked: string) => ["preturn-quote", asked] as const;
