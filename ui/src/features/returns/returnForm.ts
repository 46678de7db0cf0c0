// The return dialog's entries: what is left to return on each bill line, which typed entries
// are sound, and the lines sent to the core. Only whole numbers from 1 to what is left are
// sent; anything else keeps the dialog from saving. A line of a medicine sold in whole packs
// only is counted in packs (1 bottle, not 1 ml) and sent as the units those packs hold.
import type { ReturnableSaleLine, ReturnLineInput } from "./calls";

export interface Entry {
  units: string;
  restock: boolean;
}

export const leftOf = (line: ReturnableSaleLine) => line.units - line.returned_units;

/**
 * Units in one counted step of the line: its pack size for a whole-pack line, else 1. A
 * remainder an earlier loose return left is counted loose, as the core takes it.
 */
export const stepOf = (line: ReturnableSaleLine, wholePacks: boolean) =>
  wholePacks && line.pack_size > 1 && leftOf(line) % line.pack_size === 0 ? line.pack_size : 1;

/** Expired goods do not go back on the shelf unless the user says so. */
export const restocksByDefault = (line: ReturnableSaleLine, today: string) => !(line.expiry && line.expiry < today);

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
export function returnLines(
  lines: readonly ReturnableSaleLine[],
  entries: Record<number, Entry>,
  wholePackLines: readonly number[] = [],
): { lines: ReturnLineInput[]; invalid: boolean } {
  const out: ReturnLineInput[] = [];
  let invalid = false;
  lines.forEach((line, position) => {
    const entry = entries[position];
    if (!entry) return;
    const step = stepOf(line, wholePackLines.includes(position));
    const state = entryState(entry.units, leftOf(line) / step);
    if (state === "invalid") invalid = true;
    if (state === "ok") out.push({ line: position, units: Number(entry.units.trim()) * step, restock: entry.restock });
  });
  return { lines: out, invalid };
}

/** Every returnable line filled with all that is left and its starting shelf flag. */
export function everythingLeft(lines: readonly ReturnableSaleLine[], today: string, wholePackLines: readonly number[] = []): Record<number, Entry> {
  const out: Record<number, Entry> = {};
  lines.forEach((line, position) => {
    const step = stepOf(line, wholePackLines.includes(position));
    if (leftOf(line) > 0) out[position] = { units: String(leftOf(line) / step), restock: restocksByDefault(line, today) };
  });
  return out;
}
