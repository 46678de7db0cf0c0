// Money, rates, dates and quantities as every screen and print shows them. Money stays in
// whole paise and rates in basis points: no floating point touches an amount.

const IST_OFFSET_MS = 19_800_000;
const DAY_MS = 86_400_000;
export const LOCALE = "en-IN";
export const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

const groupInt = new Intl.NumberFormat(LOCALE, { maximumFractionDigits: 0, useGrouping: true });

export function formatMoney(paise: number | null | undefined): string {
  if (paise === null || paise === undefined) return "—";
  const neg = paise < 0;
  const abs = Math.abs(Math.trunc(paise));
  const rupees = Math.floor(abs / 100);
  const rest = abs % 100;
  return `₹${neg ? "-" : ""}${groupInt.format(rupees)}.${String(rest).padStart(2, "0")}`;
}

/** Typed rupees to paise: digits with at most two decimals, nothing else; null when not that. */
export function parseRupees(text: string): number | null {
  const m = /^(\d+)(?:\.(\d{1,2}))?$/.exec(text.trim());
  if (!m) return null;
  const paise = Number(m[1]) * 100 + Number((m[2] ?? "").padEnd(2, "0"));
  return Number.isSafeInteger(paise) ? paise : null;
}

function fixedDecimals(n: number, per: number, digits: number): string {
  const neg = n < 0;
  const abs = Math.abs(Math.trunc(n));
  const whole = Math.floor(abs / per);
  const frac = String(abs % per).padStart(digits, "0").replace(/0+$/, "");
  return `${neg ? "-" : ""}${whole}${frac ? `.${frac}` : ""}`;
}

export function formatBp(bp: number): string {
  return `${fixedDecimals(bp, 100, 2)}%`;
}

export function formatRate(bp: number): string {
  return `${bp / 100}%`;
}

export function formatThousandths(n: number): string {
  return fixedDecimals(n, 1000, 3);
}

/** Paise or basis points as typed decimals: 12050 → "120.5", 1200 → "12". */
export function hundredthsText(n: number): string {
  const whole = Math.trunc(n / 100);
  const rest = Math.abs(n % 100);
  if (rest === 0) return String(whole);
  return `${whole}.${String(rest).padStart(2, "0").replace(/0$/, "")}`;
}

// Dates and times are worked out here rather than by the web view's date formats: those
// follow the machine's ICU, and some write "17-Dec-2026" where the shop's one form is
// "17 Dec 2026".
const two = (n: number) => String(n).padStart(2, "0");

export function formatDate(ms: number | null | undefined): string {
  if (ms === null || ms === undefined) return "—";
  const ist = new Date(ms + IST_OFFSET_MS);
  return `${two(ist.getUTCDate())} ${MONTHS[ist.getUTCMonth()]} ${ist.getUTCFullYear()}`;
}

/** The India time on the 12-hour clock, "03:05 pm"; with seconds "03:05:09 pm". */
export function formatTime(ms: number, seconds = false): string {
  const ist = new Date(ms + IST_OFFSET_MS);
  const hours = ist.getUTCHours();
  const clock = `${two(hours % 12 || 12)}:${two(ist.getUTCMinutes())}${seconds ? `:${two(ist.getUTCSeconds())}` : ""}`;
  return `${clock} ${hours < 12 ? "am" : "pm"}`;
}

export function formatDateTime(ms: number | null | undefined, seconds = false): string {
  return ms === null || ms === undefined ? "—" : `${formatDate(ms)}, ${formatTime(ms, seconds)}`;
}

/** Today's India date as YYYY-MM-DD. */
export function todayIst(nowMs: number = Date.now()): string {
  return new Date(nowMs + IST_OFFSET_MS).toISOString().slice(0, 10);
}

export function formatIsoDate(text: string | null | undefined): string {
  if (!text) return "—";
  const parts = text.split("-");
  if (parts.length !== 2 && parts.length !== 3) return text;
  const year = Number(parts[0]);
  const month = Number(parts[1]);
  if (!year || !month || !Number.isInteger(year) || month < 1 || month > 12 || !Number.isInteger(month)) return text;
  const name = MONTHS[month - 1]!;
  if (parts.length === 2) return `${name} ${parts[0]}`;
  const day = Number(parts[2]);
  if (!Number.isInteger(day) || parts[2] === "") return text;
  return `${String(day).padStart(2, "0")} ${name} ${parts[0]}`;
}

function utcMidnight(date: string): number {
  return Date.UTC(Number(date.slice(0, 4)), Number(date.slice(5, 7)) - 1, Number(date.slice(8, 10)));
}

export function addDays(date: string, n: number): string {
  return new Date(utcMidnight(date) + n * DAY_MS).toISOString().slice(0, 10);
}

export function monthStart(date: string): string {
  return `${date.slice(0, 8)}01`;
}

export function fyStart(date: string): string {
  const year = Number(date.slice(0, 4));
  const month = Number(date.slice(5, 7));
  return `${month >= 4 ? year : year - 1}-04-01`;
}

export function daysBetween(from: string, to: string): number {
  return Math.round((utcMidnight(to) - utcMidnight(from)) / DAY_MS);
}

export function formatExpiry(date: string | null | undefined): string {
  if (!date) return "—";
  return `${date.slice(5, 7)}/${date.slice(2, 4)}`;
}

export type ExpiryLevel = "expired" | "soon" | "near" | "ok";

export function expiryLevel(expiry: string | null | undefined, today: string): ExpiryLevel {
  if (!expiry) return "ok";
  const d = daysBetween(today, expiry);
  if (d < 0) return "expired";
  if (d <= 30) return "soon";
  if (d <= 90) return "near";
  return "ok";
}

/** A typed expiry ("3/27", "12-2026", "2027-03-31") as the last day of its month, or null. */
export function parseExpiry(text: string): string | null {
  const t = text.trim();
  if (/^\d{4}-\d{2}-\d{2}$/.test(t)) return t;
  const m = /^(\d{1,2})\s*[/\-. ]\s*(\d{2}|\d{4})$/.exec(t);
  if (!m) return null;
  const month = Number(m[1]);
  const year = m[2]!.length === 2 ? 2000 + Number(m[2]) : Number(m[2]);
  if (month < 1 || month > 12 || year < 2000 || year > 2099) return null;
  const last = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return `${year}-${String(month).padStart(2, "0")}-${String(last).padStart(2, "0")}`;
}

export function plural(count: number, word: string): string {
  if (count === 1 || word === "" || word.endsWith("s")) return word;
  return `${word}s`;
}

export interface PackFields {
  pack_size: number;
  pack_unit?: string | null;
  loose_unit?: string | null;
  pack_label?: string | null;
}

export function formatQty(units: number, item: PackFields): string {
  const sign = units < 0 ? "−" : "";
  const abs = Math.abs(units);
  if (!(item.pack_size > 1)) {
    const word = item.pack_unit || "unit";
    return `${sign}${abs} ${plural(abs, word)}`;
  }
  const packs = Math.floor(abs / item.pack_size);
  const loose = abs % item.pack_size;
  const parts: string[] = [];
  if (packs > 0 || loose === 0) parts.push(`${packs} ${plural(packs, item.pack_unit || "pack")}`);
  if (loose > 0) parts.push(`${loose} ${plural(loose, item.loose_unit || "unit")}`);
  return sign + parts.join(" + ");
}

export function packLabel(item: PackFields): string {
  const unit = item.pack_unit ? item.pack_unit.charAt(0).toUpperCase() + item.pack_unit.slice(1) : "Pack";
  if (!(item.pack_size > 1)) return item.pack_label || unit;
  const loose = item.loose_unit ? ` ${plural(item.pack_size, item.loose_unit)}` : "";
  return `${unit} of ${item.pack_size}${loose}`;
}

export function lineQty(line: PackFields & { units: number }): string {
  return formatQty(line.units, line);
}

export function scheduleBadge(schedule: string | null | undefined): string | null {
  if (!schedule || schedule === "none") return null;
  return schedule.toUpperCase();
}
