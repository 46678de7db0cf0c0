import type { Caller } from "../../lib/api";
import type { LineCalc, RefundMode, ReturnTotals, ReturnedLine, SaleReturn } from "../../lib/sales";
import { CUSTOMERS_KEY, MEDICINES_KEY, SALES_KEY, saleKey } from "../../lib/queryKeys";
import type { ReturnLineInput } from "../../lib/wire.gen";
export type { ReturnLineInput, ReturnPrint, ReturnQuote } from "../../lib/wire.gen";

export { CUSTOMERS_KEY, MEDICINES_KEY, SALES_KEY, saleKey };

export type { LineCalc, RefundMode, ReturnTotals, ReturnedLine, SaleReturn };

/** What the return dialog needs of a bill: a SaleDetail, or a bill as posted, will do. */
export interface ReturnableBill {
  sale: { id: string; bill_no: string; status: string };
  lines: ReturnableLine[];
  /** Positions of the lines whose medicine is sold in whole packs only: they come back in packs. */
  whole_pack_lines?: number[];
}

export interface ReturnableLine {
  name: string;
  batch_no: string;
  expiry: string;
  units: number;
  returned_units: number;
  pack_size: number;
  pack_unit: string;
  loose_unit: string;
}

export interface ReturnInput {
  request_id: string;
  sale_id: string;
  lines: ReturnLineInput[];
  reason: string;
  refund_mode: RefundMode;
  expected_total: number | null;
}

export const quoteKey = (billId: string, linesJson: string) => ["return-quote", billId, linesJson] as const;

export const quoteReturn = (api: Caller, input: ReturnInput) => api("quote_return", { input });
export const postReturn = (api: Caller, input: ReturnInput) => api("post_return", { input });
export const returnPrint = (api: Caller, id: string) => api("return_print", { id });
