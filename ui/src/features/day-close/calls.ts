import type { Caller } from "../../lib/api";
import type { DayClose, DayTotals } from "../../lib/wire.gen";
export type { DayClose, DayTotals } from "../../lib/wire.gen";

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
