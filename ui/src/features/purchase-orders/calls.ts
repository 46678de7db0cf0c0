import type { Caller } from "../../lib/api";
import { poDetail, poKey, type PoDetail, type PoStatus, type PurchaseOrder, type PurchaseOrderLine } from "../purchases";
import type { PoInputIn, PoLineInputIn, PoQueryIn } from "../../lib/wire.gen";
export type { PoPage, ReorderLine } from "../../lib/wire.gen";

export { poDetail, poKey, type PoDetail, type PoStatus, type PurchaseOrder, type PurchaseOrderLine };

export type PoQuery = Required<Pick<PoQueryIn, "supplier_id" | "live_only" | "q">>;

/** What `save_po` takes: every field, as the order form sends them. */
export type PoLineInput = Required<PoLineInputIn>;
export type PoInput = Required<Omit<PoInputIn, "lines">> & { lines: PoLineInput[] };

const LIST_ROWS = 200;
const BILL_ROWS = 100;

export const posKey = (q: PoQuery) => ["pos", q.supplier_id ?? "", q.live_only, q.q] as const;
export const poBillsKey = (id: string) => ["purchases", "po", id] as const;
export const reorderKey = (supplierId: string | null) => ["reorder", supplierId ?? ""] as const;

export const listPos = (api: Caller, q: PoQuery) => api("list_pos", { query: { ...q, limit: LIST_ROWS, offset: 0 } });
export const poBills = (api: Caller, id: string) =>
  api("list_purchases", { query: { from: "", to: "", q: "", supplier_id: null, po_id: id, status: null, limit: BILL_ROWS, offset: 0 } });
export const savePo = (api: Caller, key: [string, number] | null, input: PoInput) => api("save_po", { id: key, input });
export const closePo = (api: Caller, id: string, version: number, cancel: boolean, reason: string) =>
  api("close_po", { id, version, cancel, reason });
export const sendPo = (api: Caller, id: string, whatsapp: boolean) => api("send_po", { id, whatsapp });
export const reorderList = (api: Caller, supplierId: string | null) => api("reorder_list", { supplier_id: supplierId });
export const POS_KEY = ["pos"] as const;
