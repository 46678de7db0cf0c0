// The customer screens' words for days, khata entries and periods.
import { addDays, fyStart } from "../../lib/formats";
import type { KhataKind } from "./calls";

const DAY_MS = 86_400_000;
const IST_OFFSET_MS = 19_800_000;

/** India calendar days between the time and now: "today", "yesterday", "{n} days ago"; "—" without a time. */
export function relativeDay(ms: number | null | undefined, nowMs: number = Date.now()): string {
  if (ms === null || ms === undefined) return "—";
  const day = (t: number) => Math.floor((t + IST_OFFSET_MS) / DAY_MS);
  const n = day(nowMs) - day(ms);
  if (n <= 0) return "today";
  if (n === 1) return "yesterday";
  return `${n} days ago`;
}

export const KHATA_KIND_LABEL: Record<KhataKind, string> = {
  opening: "Due from before",
  sale: "Bill",
  payment: "Paid",
  return: "Return",
  cancel: "Bill cancelled",
  adjust: "Correction",
};

export type Period = "30" | "90" | "fy" | "all";

/** The statement's `from` for a period ending today (a YYYY-MM-DD India date). */
export function periodFrom(period: Period, today: string): string {
  switch (period) {
    case "30":
      return addDays(today, -29);
    case "90":
      return addDays(today, -89);
    case "fy":
      return fyStart(today);
    case "all":
      return "";
  }
}

/** Whether the customer owes more than a limit they have. */
export const overLimit = (c: { balance: number; credit_limit: number }) => c.credit_limit > 0 && c.balance > c.credit_limit;

/** A reminder can go to a customer who owes and has a mobile number. */
export const canRemind = (c: { balance: number; phone: string }) => c.balance > 0 && c.phone.length >= 10;

/** A walk-in's text that is a phone number: only digits, spaces and "+". */
export const isPhoneText = (t: string) => /^[\d\s+]+$/.test(t);

/** Paise as typed rupees: 123450 → "1234.5". */
export function rupeesText(paise: number): string {
  const whole = Math.floor(paise / 100);
  const rest = paise % 100;
  if (rest === 0) return String(whole);
  return `${whole}.${String(rest).padStart(2, "0").replace(/0$/, "")}`;
}
