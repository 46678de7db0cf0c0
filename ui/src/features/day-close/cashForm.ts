// The drawer count as typed: rupee texts to paise, the note-by-note count, and what the
// screen shows of the arithmetic while typing. The core works the figures out again.
import { formatMoney, parseRupees } from "../../lib/formats";

export const NOTES = [500, 200, 100, 50, 20, 10] as const;

/** An amount put into a field: whole rupees when it is a multiple of 100 paise, else two decimals. */
export function rupeesText(paise: number): string {
  return paise % 100 === 0 ? String(paise / 100) : (paise / 100).toFixed(2);
}

/** A note count keeps only digits, at most five. */
export function noteCountText(text: string): string {
  return text.replace(/\D/g, "").slice(0, 5);
}

/** Σ note × count in paise plus the coins (coins that are no amount count as 0). */
export function notesTotal(counts: Record<number, string>, coins: string): number {
  let sum = 0;
  for (const note of NOTES) sum += note * 100 * Number(counts[note] || 0);
  return sum + (parseRupees(coins) ?? 0);
}

export type Difference = { kind: "unknown" } | { kind: "matches" } | { kind: "over" | "short"; size: number };

export function differenceOf(counted: number | null, expected: number | null): Difference {
  if (counted === null || expected === null) return { kind: "unknown" };
  const d = counted - expected;
  if (d === 0) return { kind: "matches" };
  return { kind: d > 0 ? "over" : "short", size: Math.abs(d) };
}

/** The toast after a close: the drawer matched, or it closed over or short by how much. */
export function closedToast(variance: number): { text: string; tone: "success" | "warning" } {
  if (variance === 0) return { text: "Day closed — the drawer matches", tone: "success" };
  return { text: `Day closed — ${variance > 0 ? "over" : "short"} by ${formatMoney(Math.abs(variance))}`, tone: "warning" };
}

/** The first field the user still has to put right, in the order the form asks. */
export function formError(opening: string, counted: string, kept: string): string | null {
  if (parseRupees(opening) === null) return "Enter the opening cash, like 500";
  if (parseRupees(counted) === null) return "Enter the cash you counted in the drawer";
  if (parseRupees(kept) === null) return "Enter the cash left in the drawer for tomorrow (0 if none)";
  return null;
}
