import type { Caller } from "../../lib/api";
import type { CloseDayInputIn } from "../../lib/wire.gen";
export type { DayClose, DayClosePreview, DayTotals } from "../../lib/wire.gen";

/** What `close_day` takes: every field, as the screen sends them. */
export type CloseDayInput = Required<CloseDayInputIn>;

export const previewKey = (date: string) => ["day_close_preview", date] as const;
export const DAY_CLOSES_KEY = ["day_closes"] as const;

export const dayClosePreview = (api: Caller, date: string) => api("day_close_preview", { date });
export const listDayCloses = (api: Caller) => api("list_day_closes");
export const closeDay = (api: Caller, input: CloseDayInput) => api("close_day", { input });
