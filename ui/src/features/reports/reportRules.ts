// What the Reports screen works out on its own: the order of the list, the periods of the quick
// chips, when a report may run, the GST period check, file names and how cells read.
import { LOCALE, MONTHS, addDays, formatBp, formatMoney, formatThousandths, fyStart, monthStart } from "../../lib/formats";
import { readStored, writeStored } from "../../lib/storage";
import type { ColumnKind, ReportCell, ReportInfo, ReportParams, ReportResult } from "./calls";

export const GROUP_ORDER = ["Sales", "Money", "Purchases", "Stock", "Registers", "GST"];

export interface ReportGroup {
  group: string;
  reports: ReportInfo[];
}

export function matchesReport(info: ReportInfo, text: string): boolean {
  const wanted = text.trim().toLowerCase();
  return `${info.title} ${info.description} ${info.group}`.toLowerCase().includes(wanted);
}

/** The matching reports under their groups: the known groups first in their order, then the others as met. */
export function groupReports(catalog: readonly ReportInfo[], text: string): ReportGroup[] {
  const groups = new Map<string, ReportInfo[]>();
  for (const info of catalog) {
    if (!matchesReport(info, text)) continue;
    const list = groups.get(info.group);
    if (list) list.push(info);
    else groups.set(info.group, [info]);
  }
  const rank = (g: string) => {
    const i = GROUP_ORDER.indexOf(g);
    return i < 0 ? GROUP_ORDER.length : i;
  };
  // Map keeps the order of first meeting, and the sort is stable.
  return [...groups].map(([group, reports]) => ({ group, reports })).sort((a, b) => rank(a.group) - rank(b.group));
}

export const LAST_REPORT_KEY = "rv.reports.last";
export const RANGE_KEY = "rv.reports.range";

/** The report to open: the remembered one while the catalogue still has it, else the first. */
export function openingReport(catalog: readonly ReportInfo[], remembered: string | null): string | null {
  if (remembered && catalog.some((r) => r.key === remembered)) return remembered;
  return catalog[0]?.key ?? null;
}

export const readLastReport = () => readStored(LAST_REPORT_KEY);
export const rememberReport = (key: string) => writeStored(LAST_REPORT_KEY, key);

// ---- dates ----------------------------------------------------------------------------------

/** A calendar date written exactly as YYYY-MM-DD. */
export function isRealDate(text: string): boolean {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return false;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (month < 1 || month > 12 || day < 1) return false;
  return day <= new Date(Date.UTC(year, month, 0)).getUTCDate();
}

export interface Range {
  from: string;
  to: string;
}

export type QuickRange = "today" | "yesterday" | "this-month" | "last-month" | "this-fy" | "last-fy";

export const QUICK_RANGES: readonly { id: QuickRange; label: string }[] = [
  { id: "today", label: "Today" },
  { id: "yesterday", label: "Yesterday" },
  { id: "this-month", label: "This month" },
  { id: "last-month", label: "Last month" },
  { id: "this-fy", label: "This FY" },
  { id: "last-fy", label: "Last FY" },
];

/** The period of a quick chip, counted from `today` (an India date). */
export function quickRange(id: QuickRange, today: string): Range {
  switch (id) {
    case "today":
      return { from: today, to: today };
    case "yesterday": {
      const day = addDays(today, -1);
      return { from: day, to: day };
    }
    case "this-month":
      return { from: monthStart(today), to: today };
    case "last-month": {
      const end = addDays(monthStart(today), -1);
      return { from: monthStart(end), to: end };
    }
    case "this-fy":
      return { from: fyStart(today), to: today };
    case "last-fy": {
      const year = Number(fyStart(today).slice(0, 4));
      return { from: `${year - 1}-04-01`, to: `${year}-03-31` };
    }
  }
}

function readSession(key: string): string | null {
  try {
    return window.sessionStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeSession(key: string, value: string): void {
  try {
    window.sessionStorage.setItem(key, value);
  } catch {
    /* ignored */
  }
}

/** The period the screen starts with: the one kept for this session when whole, else this month. */
export function startingRange(today: string, stored: string | null = readSession(RANGE_KEY)): Range {
  const [from = "", to = "", ...rest] = (stored ?? "").split("|");
  if (rest.length === 0 && isRealDate(from) && isRealDate(to)) return { from, to };
  return quickRange("this-month", today);
}

export function keepRange(range: Range): void {
  if (isRealDate(range.from) && isRealDate(range.to)) writeSession(RANGE_KEY, `${range.from}|${range.to}`);
}

// ---- parameters -----------------------------------------------------------------------------

export interface ParamsInput {
  range: Range;
  medicineId: string | null;
  /** the days as typed */
  days: string;
}

export const DAYS_MAX = 730;

export function daysLabel(key: string): string {
  return key === "slow_movers" ? "Not sold in (days)" : "Expiring within (days)";
}

/** The first thing that stops the report from running, or null. */
export function paramsProblem(info: ReportInfo, input: ParamsInput): string | null {
  if (info.needs.includes("range")) {
    const { from, to } = input.range;
    if (!isRealDate(from) || !isRealDate(to)) return "Choose the From and To dates.";
    if (from > to) return "The From date is after the To date.";
  }
  if (info.needs.includes("medicine") && !input.medicineId) return "Choose a medicine.";
  if (info.needs.includes("days")) {
    const typed = input.days.trim();
    const n = Number(typed);
    if (!/^\d+$/.test(typed) || n < 1 || n > DAYS_MAX) return `Enter a number of days from 1 to ${DAYS_MAX}.`;
  }
  return null;
}

export function reportParams(info: ReportInfo, input: ParamsInput): ReportParams {
  const range = info.needs.includes("range");
  return {
    from: range ? input.range.from : "",
    to: range ? input.range.to : "",
    medicine_id: info.needs.includes("medicine") ? input.medicineId : null,
    days: info.needs.includes("days") ? Number(input.days.trim()) : 0,
  };
}

// ---- files ----------------------------------------------------------------------------------

/** Why the period can't make a GST return file, or null when it can. */
export function gstPeriodProblem(from: string, to: string): string | null {
  if (!from.endsWith("-01")) return "For the GST JSON, start the period on the 1st of a month.";
  const months = (d: string) => Number(d.slice(0, 4)) * 12 + Number(d.slice(5, 7));
  if (months(to) - months(from) > 2) return "For the GST JSON, choose one month or one quarter.";
  return null;
}

export function gstFileName(form: "gstr1" | "gstr3b", to: string): string {
  return `${form === "gstr1" ? "GSTR1" : "GSTR3B"}-${to.slice(0, 7)}.json`;
}

export function exportFileName(key: string, params: ReportParams, today: string): string {
  const period = params.from && params.to ? `${params.from}-${params.to}` : today;
  return `${key}-${period}.xlsx`;
}

/** The last piece of a path, for the toasts. */
export function fileName(path: string): string {
  return path.split(/[/\\]/).pop() || path;
}

// ---- the table ------------------------------------------------------------------------------

/** A real date as "01 Apr 2026"; anything else as it stands. */
export function showDate(text: string): string {
  if (!isRealDate(text)) return text;
  return `${text.slice(8, 10)} ${MONTHS[Number(text.slice(5, 7)) - 1]} ${text.slice(0, 4)}`;
}

/** The subtitle with every date in it written out. */
export function showSubtitle(text: string): string {
  return text.replace(/\d{4}-\d{2}-\d{2}/g, showDate);
}

const grouped = new Intl.NumberFormat(LOCALE, { maximumFractionDigits: 0 });

export const NUMERIC_KINDS: ReadonlySet<ColumnKind> = new Set(["money", "qty", "int", "pct"]);

/** A cell as the table and the print show it; an empty or null cell stays empty. */
export function formatCell(kind: ColumnKind, cell: ReportCell | undefined): string {
  if (cell === null || cell === undefined || cell === "") return "";
  if (typeof cell === "string") return kind === "date" ? showDate(cell) : cell;
  switch (kind) {
    case "money":
      return formatMoney(cell);
    case "qty":
      return formatThousandths(cell);
    case "int":
      return grouped.format(cell);
    case "pct":
      return formatBp(cell);
    default:
      return String(cell);
  }
}

export const isNegativeMoney = (kind: ColumnKind, cell: ReportCell | undefined) => kind === "money" && typeof cell === "number" && cell < 0;

export type RowStyle = "head" | "total" | "plain";

/** Where the hidden columns are, and which columns show. */
export interface TableShape {
  visible: number[];
  idAt: number;
  styleAt: number;
}

export function tableShape(result: Pick<ReportResult, "columns">): TableShape {
  const idAt = result.columns[0]?.key === "id" && result.columns[0].label === "" ? 0 : -1;
  const styleAt = result.columns.findIndex((c) => c.key === "style");
  const visible = result.columns.map((_, i) => i).filter((i) => i !== idAt && i !== styleAt);
  return { visible, idAt, styleAt };
}

export function rowStyle(shape: TableShape, row: readonly ReportCell[]): RowStyle {
  const style = shape.styleAt < 0 ? null : row[shape.styleAt];
  return style === "head" || style === "total" ? style : "plain";
}

/** The record a row opens (#/<link>/<id>), or null when it opens nothing. */
export function rowTarget(result: Pick<ReportResult, "link">, shape: TableShape, row: readonly ReportCell[]): string | null {
  if (!result.link || shape.idAt < 0) return null;
  const id = row[shape.idAt];
  return typeof id === "string" && id !== "" ? `${result.link}/${id}` : null;
}

/** The total line's texts per visible column, or null when the report has no totals to show. */
export function totalCells(result: ReportResult, shape: TableShape): string[] | null {
  const hasTotal = result.columns.some((c, i) => c.total && result.totals[i] !== null && result.totals[i] !== undefined);
  if (!hasTotal) return null;
  return shape.visible.map((i, n) => {
    const text = formatCell(result.columns[i]!.kind, result.totals[i]);
    return text === "" && n === 0 ? "Total" : text;
  });
}

export function countLine(rows: number, linked: boolean): string {
  const count = `${grouped.format(rows)} ${rows === 1 ? "row" : "rows"}`;
  return linked ? `${count} · click a row, or use ↑/↓ and Enter, to open it` : count;
}

export const printPageSize = (visibleColumns: number) => (visibleColumns > 7 ? "A4 landscape" : "A4");
