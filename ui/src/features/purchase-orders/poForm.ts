// The order form's rules: the lines as typed, the lines an order or the reorder list brings in,
// and the check that turns them into the lines the core saves.
import { hundredthsText, parseRupees } from "../../lib/formats";
import type { BadgeTone } from "../../lib/kit";
import type { PoDetail, PoLineInput, PoStatus, ReorderLine } from "./calls";

export const PO_STATUS: Record<PoStatus, { label: string; tone: BadgeTone }> = {
  open: { label: "Waiting", tone: "violet" },
  partial: { label: "Part received", tone: "amber" },
  received: { label: "Received", tone: "green" },
  closed: { label: "Closed", tone: "slate" },
  cancelled: { label: "Cancelled", tone: "red" },
};

export const isLive = (status: PoStatus) => status === "open" || status === "partial";

/** What a line needs of its medicine; reorder rows bring no more than this. */
export interface LineMedicine {
  id: string;
  name: string;
  pack_label: string;
  pack_size: number;
  pack_unit?: string;
  loose_unit?: string;
}

export interface FormLine {
  medicine: LineMedicine;
  packs: string;
  rate: string;
  note?: string;
}

/** An order's lines for a change: the rate in rupees, or empty when none was given. */
export function linesFromDetail(d: Pick<PoDetail, "lines" | "medicines">): FormLine[] {
  return d.lines.map((l) => ({
    medicine: d.medicines.find((m) => m.id === l.medicine_id) ?? { id: l.medicine_id, name: l.name, pack_label: l.pack_label, pack_size: 1 },
    packs: String(l.qty),
    rate: l.rate > 0 ? hundredthsText(l.rate) : "",
  }));
}

/** Adds the medicine at the end unless it is already a line. */
export function addLine(lines: FormLine[], line: FormLine): FormLine[] {
  return lines.some((l) => l.medicine.id === line.medicine.id) ? lines : [...lines, line];
}

export function reorderNote(row: ReorderLine): string {
  const base = `${row.stock_units} in stock, reorder at ${row.reorder_units}`;
  return row.on_order > 0 ? `${base}, ${row.on_order} packs already on order` : base;
}

/** A ticked reorder row as a form line: the suggested packs (at least 1) at the last rate. */
export function lineFromReorder(row: ReorderLine): FormLine {
  return {
    medicine: { id: row.medicine_id, name: row.name, pack_label: row.pack_label, pack_size: row.pack_size, pack_unit: "pack" },
    packs: String(row.suggest_packs > 0 ? row.suggest_packs : 1),
    rate: row.last_rate !== null ? hundredthsText(row.last_rate) : "",
    note: reorderNote(row),
  };
}

/** The rows ticked when the reorder list arrives: those with nothing on order. */
export const initialTicks = (rows: ReorderLine[]) => new Set(rows.filter((r) => r.on_order === 0).map((r) => r.medicine_id));

export type CheckedLines = { ok: true; lines: PoLineInput[] } | { ok: false; message: string };

/** The lines to save, or the first line's fault. */
export function checkLines(lines: FormLine[]): CheckedLines {
  const out: PoLineInput[] = [];
  for (const l of lines) {
    const packs = l.packs.trim();
    if (!/^\d+$/.test(packs) || Number(packs) <= 0) return { ok: false, message: `${l.medicine.name}: enter how many packs` };
    let rate: number | null = null;
    if (l.rate.trim() !== "") {
      rate = parseRupees(l.rate);
      if (rate === null) return { ok: false, message: `${l.medicine.name}: rate looks wrong` };
    }
    out.push({ medicine_id: l.medicine.id, qty: Number(packs), rate });
  }
  return { ok: true, lines: out };
}
