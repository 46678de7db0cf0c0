// The return dialog's entries: what is left to return on each bill line, which typed entries
// are sound, and the lines sent to the core. Only whole numbers from 1 to what is left are
// sent; anything else keeps the dialog from saving.
import type { ReturnableLine, ReturnLineInput } from "./calls";

export interface Entry {
  units: string;
  restock: boolean;
}

export const leftOf = (line: ReturnableLine) => line.units - line.returned_units;

/** Expired goods do not go back on the shelf unless the user says so. */
export const restocksByDefault = (line: ReturnableLine, today: string) => !(line.expiry && line.expiry < today);

export type EntryState = "empty" | "zero" | "ok" | "invalid";

export function entryState(text: string, left: number): EntryState {
  const t = text.trim();
  if (t === "") return "empty";
  if (!/^\d+$/.test(t)) return "invalid";
  const n = Number(t);
  if (n === 0) return "zero";
  return n <= left ? "ok" : "invalid";
}

/** The lines to quote, in bill order, and whether any entry is unsound. */
export function returnLines(lines: readonly ReturnableLine[], entries: Record<number, Entry>): { lines: ReturnLineInput[]; invalid: boolean } {
  const out: ReturnLineInput[] = [];
  let invalid = false;
  lines.forEach((line, position) => {
    const entry = entries[position];
    if (!entry) return;
    const state = entryState(entry.units, leftOf(line));
    if (state === "invalid") invalid = true;
    if (state === "ok") out.push({ line: position, units: Number(entry.units.trim()), restock: entry.restock });
  });
  return { lines: out, invalid };
}

/** Every returnable line filled with all that is left and its starting shelf flag. */
export function everythingLeft(lines: readonly ReturnableLine[], today: string): Record<number, Entry> {
  const out: Record<number, Entry> = {};
  lines.forEach((line, position) => {
    if (leftOf(line) > 0) out[position] = { units: String(leftOf(line)), restock: restocksByDefault(line, today) };
  });
  return out;
}
