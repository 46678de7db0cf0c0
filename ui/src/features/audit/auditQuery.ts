// The audit search's query from the screen's filters, with time ranges on India business dates.
import type { Caller } from "../../lib/api";
import { addDays } from "../../lib/formats";
import { VIEW_ACTIONS, actionsOf, type AuditArea } from "./sentences";
import type { AuditQueryIn } from "../../lib/wire.gen";
export type { AuditPerson } from "../../lib/wire.gen";

export type { AuditPage, AuditRow } from "../../lib/wire.gen";
/** What `audit_search` takes: every field, as the screen sends them. */
export type AuditQuery = Required<AuditQueryIn>;

export const TIMES = [
  { value: "any", label: "Any time" },
  { value: "today", label: "Today" },
  { value: "yesterday", label: "Yesterday" },
  { value: "week", label: "This week" },
  { value: "month", label: "This month" },
  { value: "last_month", label: "Last month" },
  { value: "custom", label: "Custom…" },
] as const;
export type TimeChoice = (typeof TIMES)[number]["value"];

export interface AuditFilters {
  time: TimeChoice;
  from: string;
  to: string;
  person: string;
  area: AuditArea | "all";
  views: boolean;
  q: string;
}
export const NO_FILTERS: AuditFilters = { time: "any", from: "", to: "", person: "", area: "all", views: false, q: "" };

/** The instant a date (YYYY-MM-DD) begins in India. */
export const istStart = (date: string) => Date.parse(`${date}T00:00:00+05:30`);

/** [from, to) in UTC milliseconds for a time choice on India date `today`; null is open. */
export function timeRange(time: TimeChoice, today: string, from: string, to: string): [number | null, number | null] {
  const tomorrow = istStart(addDays(today, 1));
  const monthStart = `${today.slice(0, 8)}01`;
  switch (time) {
    case "any":
      return [null, null];
    case "today":
      return [istStart(today), tomorrow];
    case "yesterday":
      return [istStart(addDays(today, -1)), istStart(today)];
    case "week": {
      const weekday = new Date(`${today}T00:00:00Z`).getUTCDay();
      return [istStart(addDays(today, -((weekday + 6) % 7))), tomorrow];
    }
    case "month":
      return [istStart(monthStart), tomorrow];
    case "last_month": {
      const lastMonth = `${addDays(monthStart, -1).slice(0, 8)}01`;
      return [istStart(lastMonth), istStart(monthStart)];
    }
    case "custom":
      return [from ? istStart(from) : null, to ? istStart(addDays(to, 1)) : null];
  }
}

/** The query for the newest page, or null when the range is empty (start not before end). */
export function buildQuery(f: AuditFilters, today: string): AuditQuery | null {
  const [from_ms, to_ms] = timeRange(f.time, today, f.from, f.to);
  if (from_ms !== null && to_ms !== null && from_ms >= to_ms) return null;
  const areaActions = f.area === "all" ? [] : actionsOf(f.area).filter((a) => f.views || !VIEW_ACTIONS.includes(a));
  return {
    from_ms,
    to_ms,
    user_id: f.person === "" ? null : f.person,
    actions: areaActions,
    exclude_actions: f.views ? [] : VIEW_ACTIONS,
    q: f.q,
    before_seq: null,
    limit: 100,
  };
}

export const anyFilter = (f: AuditFilters) => f.area !== "all" || f.person !== "" || f.time !== "any" || f.q !== "";

export const auditSearch = (api: Caller, query: AuditQuery) => api("audit_search", { query });
export const auditPeople = (api: Caller) => api("audit_people");
export const AUDIT_PEOPLE_KEY = ["audit_people"] as const;
