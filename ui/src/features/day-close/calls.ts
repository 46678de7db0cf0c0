import type { Caller } from "../../lib/api";

/** The counter figures of one business date; money in paise, `bills` and `returns` counts. */
export interface DayTotals {
  bills: number;
  total: number;
  cash: number;
  upi: number;
  card: number;
  credit: number;
  returns: number;
  refunded: number;
  refunded_cash: number;
  returned_to_khata: number;
  collected: number;
  collected_cash: number;
  paid_out_cash: number;
  cash_net: number;
}

/** The cash-up of one date as stored; `variance` is counted minus expected. */
export interface DayClose {
  id: string;
  version: number;
  close_date: string;
  opening_cash: number;
  bills: number;
  sales_total: number;
  cash: number;
  upi: number;
  card: number;
  credit_given: number;
  collected: number;
  collected_cash: number;
  refunded: number;
  refunded_cash: number;
  paid_out_cash: number;
  expected_cash: number;
  counted_cash: number;
  variance: number;
  kept_cash: number;
  note: string;
  closed_by: string;
  closed_at: number;
  reclosed: boolean;
}

export interface DayClosePreview {
  date: string;
  is_today: boolean;
  day: DayTotals;
  opening_cash: number;
  /** the date whose close gave the opening cash; "" when none */
  opening_from: string;
  expected_cash: number;
  closed: DayClose | null;
}

export interface CloseDayInput {
  date: string;
  opening_cash: number;
  counted_cash: number;
  kept_cash: number;
  note: string;
  expected_net: number;
  version: number | null;
}

export const previewKey = (date: string) => ["day_close_preview", date] as const;
export const DAY_CLOSES_KEY = ["day_closes"] as const;

export const dayClosePreview = (api: Caller, date: string) => (api("day_close_preview", { date }) as Promise<DayClosePreview>);
export const listDayCloses = (api: Caller) => api("list_day_closes");
export const closeDay = (api: Caller, input: CloseDayInput) => api("close_day", { input });
