// The return screen's rules: quantities from packs and loose units, the expiry filter's date,
// and the debit note input built from the bill picks and the shelf lines, stopping at the first
// problem.
import { addDays, formatQty, parseRupees } from "../../lib/formats";
import type { Batch, Medicine } from "../inventory";
import { readPercent } from "../purchases";
import type { PReturnInput, PReturnLineInput, ReturnableLine } from "./calls";

export type ExpiryFilter = "" | "90d" | "expired";

/** What `returnable_lines` is asked for: nothing, yesterday (already expired) or 90 days on. */
export function expiringBy(filter: ExpiryFilter, today: string): string {
  if (filter === "expired") return addDays(today, -1);
  if (filter === "90d") return addDays(today, 90);
  return "";
}

/** Loose units from packs and loose as typed: each blank (0) or one to six digits; null otherwise. */
export function readUnits(packs: string, loose: string, packSize: number): number | null {
  const read = (t: string) => (t.trim() === "" ? 0 : /^\d{1,6}$/.test(t.trim()) ? Number(t.trim()) : null);
  const p = read(packs);
  const l = read(loose);
  if (p === null || l === null) return null;
  return p * Math.max(packSize, 1) + l;
}

export interface BillPick {
  row: ReturnableLine;
  packs: string;
  loose: string;
}

export interface ShelfLine {
  key: string;
  medicine: Medicine;
  batches: Batch[];
  batchId: string;
  packs: string;
  loose: string;
  rate: string;
  gst: string;
}

export const isBlank = (pick: { packs: string; loose: string }) => pick.packs.trim() === "" && pick.loose.trim() === "";

/** A bill pick's state for its row: nothing typed, fine, or a quantity to mark in red. */
export function pickState(pick: BillPick): "blank" | "ok" | "bad" {
  if (isBlank(pick)) return "blank";
  const units = readUnits(pick.packs, pick.loose, pick.row.pack_size);
  return units === null || units > pick.row.returnable ? "bad" : "ok";
}

export interface BuiltReturn {
  input: PReturnInput | null;
  problem: string | null;
}

/** The debit note to quote and post, or the first problem of the typed lines. */
export function buildReturnInput(
  head: { requestId: string; supplierId: string; reason: string; note: string },
  picks: BillPick[],
  shelf: ShelfLine[],
): BuiltReturn {
  const lines: PReturnLineInput[] = [];
  const fail = (problem: string): BuiltReturn => ({ input: null, problem });
  for (const pick of picks) {
    if (isBlank(pick)) continue;
    const r = pick.row;
    const units = readUnits(pick.packs, pick.loose, r.pack_size);
    if (units === null) return fail(`${r.name}: quantity looks wrong`);
    if (units > r.returnable) return fail(`${r.name} batch ${r.batch_no}: only ${formatQty(r.returnable, r)} can go back`);
    if (units === 0) continue;
    lines.push({ purchase_line_id: r.purchase_line_id, batch_id: null, units, rate: null, gst_bp: null });
  }
  for (const s of shelf) {
    const name = s.medicine.name;
    if (s.batchId === "") return fail(`${name}: pick the batch`);
    const units = readUnits(s.packs, s.loose, s.medicine.pack_size);
    if (units === null || units === 0) return fail(`${name}: enter how much goes back`);
    const rate = parseRupees(s.rate);
    if (rate === null || rate <= 0) return fail(`${name}: enter the rate per pack`);
    const gst = s.gst.trim() === "" ? null : readPercent(s.gst);
    if (s.gst.trim() !== "" && gst === null) return fail(`${name}: GST % looks wrong`);
    lines.push({ purchase_line_id: null, batch_id: s.batchId, units, rate, gst_bp: gst });
  }
  if (lines.length === 0) return { input: null, problem: null };
  return { input: { request_id: head.requestId, supplier_id: head.supplierId, reason: head.reason, note: head.note, lines }, problem: null };
}
