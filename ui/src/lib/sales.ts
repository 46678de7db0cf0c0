// A saved bill and its returns as the core answers them: the counter, the bills, the returns
// and the prints all read them.
export type { LineCalc, ReturnTotals, ReturnedLine, SaleDetail, SaleReturn } from "./wire.gen";

export type RefundMode = "cash" | "upi" | "card";
