import type { Caller } from "../../lib/api";
import type { LineCalc, RefundMode, ReturnTotals, ReturnedLine, SaleReturn } from "../../lib/sales";
import { CUSTOMERS_KEY, MEDICINES_KEY, SALES_KEY, saleKey } from "../../lib/queryKeys";
import type { ReturnInputIn, Sale, SaleLine } from "../../lib/wire.gen";
export type { ReturnLineInput, ReturnPrint, ReturnQuote } from "../../lib/wire.gen";

export { CUSTOMERS_KEY, MEDICINES_KEY, SALES_KEY, saleKey };

export type { LineCalc, RefundMode, ReturnTotals, ReturnedLine, SaleReturn };

/** What the return dialog needs of a bill: a SaleDetail, or a bill as posted, will do. */
export interface ReturnableBill {
  sale: Pick<Sale, "id" | "bill_no" | "status">;
  lines: ReturnableSaleLine[];
  /** Positions of the lines whose medicine is sold in whole packs only: they come back in packs. */
  whole_pack_lines?: number[];
}

export type ReturnableSaleLine = Pick<
  SaleLine,
  "name" | "batch_no" | "expiry" | "units" | "returned_units" | "pack_size" | "pack_unit" | "loose_unit"
>;

/** What `quote_return` and `post_return` take: every field, as the dialog sends them. */
export type ReturnInput = Required<ReturnInputIn>;

export const quoteKey = (billId: string, linesJson: string) => ["return-quote", billId, linesJson] as const;

export const quoteReturn = (api: Caller, input: ReturnInput) => api("quote_return", { input });
export const postReturn = (api: Caller, input: ReturnInput) => api("post_return", { input });
export const returnPrint = (api: Caller, id: string) => api("return_print", { id });
