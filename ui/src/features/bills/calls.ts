import type { Caller } from "../../lib/api";
import { addDays } from "../../lib/formats";

export interface SaleListRow {
  id: string;
  bill_no: string;
  bill_date: string;
  created_at: number;
  by_name: string | null;
  status: "posted" | "cancelled";
  customer_name: string;
  customer_phone: string;
  items: number;
  grand_total: number;
  credit: number;
  returned: number;
}
export interface SaleListPage {
  rows: SaleListRow[];
  total: number;
  amount: number;
}
export interface SaleQuery {
  from: string;
  to: string;
  q: string;
  customer_id: string | null;
  status: "posted" | "cancelled" | null;
  limit: number;
  offset: number;
}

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

export const listSales = (api: Caller, query: SaleQuery) => api<SaleListPage>("list_sales", { query });
