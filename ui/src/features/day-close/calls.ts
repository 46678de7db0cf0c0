import type { Caller } from "../../lib/api";
export type { DayClose, DayClosePreview, DayTotals } from "../../lib/wire.gen";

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

export const dayClosePreview = (api: Caller, date: string) => api("day_close_preview", { date });
export const listDayCloses = (api: Caller) => api("list_day_closes");
export const closeDay = (api: Caller, input: CloseDayInput) => api("close_day", { input });
