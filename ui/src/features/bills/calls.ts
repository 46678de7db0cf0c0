import { normalizeError, type Caller } from "../../lib/api";
import type { DayTotals } from "../day-close";
import { printSaleBill } from "../printing";

export type { DayTotals };
import { addDays, formatMoney } from "../../lib/formats";
import { CUSTOMERS_KEY, MEDICINES_KEY, SALES_KEY, SALES_TODAY_KEY, saleKey } from "../../lib/queryKeys";
import type { SaleQueryIn } from "../../lib/wire.gen";
import { doctorText } from "../../lib/vocab";
export type { SaleListPage, SaleListRow } from "../../lib/wire.gen";

export { CUSTOMERS_KEY, MEDICINES_KEY, SALES_KEY, SALES_TODAY_KEY, saleKey };

export type SaleQuery = Required<SaleQueryIn>;

export const PERIODS = [
  { id: "today", label: "Today" },
  { id: "yesterday", label: "Yesterday" },
  { id: "7", label: "7 days" },
  { id: "30", label: "30 days" },
  { id: "all", label: "All" },
] as const;
export type Period = (typeof PERIODS)[number]["id"];

/** The dates a period chip sends; only Yesterday closes the range. */
export function periodRange(period: Period, today: string): { from: string; to: string } {
  switch (period) {
    case "today":
      return { from: today, to: "" };
    case "yesterday":
      return { from: addDays(today, -1), to: addDays(today, -1) };
    case "7":
      return { from: addDays(today, -6), to: "" };
    case "30":
      return { from: addDays(today, -29), to: "" };
    case "all":
      return { from: "", to: "" };
  }
}

export const listSales = (api: Caller, query: SaleQuery) => api("list_sales", { query });

/** "Today: 12 bills · ₹4,500.00 (cash … · khata …) · …": the counter's day in one line. */
/** "Dr {name}", unless the name was typed with the title already (Dr, Dr., dr). */
export const doctorLine = (name: string) => doctorText("Dr ", name);

export function dayLine(t: DayTotals): string {
  const money = formatMoney;
  let line = `Today: ${t.bills} bills · ${money(t.total)} (cash ${money(t.cash)} · UPI ${money(t.upi)} · card ${money(t.card)} · khata ${money(t.credit)})`;
  if (t.returns > 0) line += ` · ${t.returns} returns, ${money(t.refunded)} handed back`;
  if (t.collected > 0) line += ` · khata collected ${money(t.collected)}`;
  return `${line} · cash in drawer ${money(t.cash_net)}`;
}

export const saleDetail = (api: Caller, id: string) => api("sale_detail", { id });
export const salesToday = (api: Caller) => api("sales_today");
export const cancelBill = (api: Caller, id: string, version: number, reason: string) =>
  api("cancel_bill", { id, version, reason });

/**
 * Prints a saved bill in the layout of the shop's bill paper (the print payload records the
 * print). A print that never reached the printer is an error, so the caller can say so.
 */
export async function printBill(api: Caller, id: string): Promise<void> {
  if ((await printSaleBill(api, id)) === "failed") throw normalizeError("The bill didn't reach the printer");
}
export const salesKey = (from: string, to: string, q: string, limit: number) => ["sales", from, to, q, limit] as const;
