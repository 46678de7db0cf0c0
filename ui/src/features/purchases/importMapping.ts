// The rules of loading a supplier's bill file that need no screen: the fields offered for
// mapping, an entry row made from a read line, the loaded toast and the learned matches.
import { formatExpiry, hundredthsText } from "../../lib/formats";
import type { ColumnField } from "../imports";
import type { Medicine } from "../inventory";
import type { EntryRow } from "./entry";
import type { PurchaseFileLine, PurchaseFileResult, PurchaseMatch } from "./importCalls";

export const BILL_FIELDS: { id: ColumnField; label: string; required: boolean }[] = [
  { id: "name", label: "Item name", required: true },
  { id: "qty", label: "Quantity (packs)", required: true },
  { id: "free", label: "Free", required: false },
  { id: "batch", label: "Batch", required: false },
  { id: "expiry", label: "Expiry", required: false },
  { id: "mrp", label: "MRP", required: false },
  { id: "cost", label: "Rate (before GST)", required: false },
  { id: "discount", label: "Discount %", required: false },
  { id: "gst", label: "GST %", required: false },
  { id: "manufacturer", label: "Manufacturer", required: false },
  { id: "barcode", label: "Barcode", required: false },
];

export const DATE_ORDERS = [
  { value: "dmy", label: "31/08/2027" },
  { value: "mdy", label: "08/31/2027" },
  { value: "ymd", label: "2027-08-31" },
] as const;

/** The entry row a read line becomes once it has its medicine. */
export function rowFromLine(key: string, line: PurchaseFileLine, medicine: Medicine): EntryRow {
  const mrp = line.mrp ?? (medicine.mrp || null);
  return {
    key,
    medicine,
    batch: line.batch_no,
    expiry: line.expiry ? formatExpiry(line.expiry) : "",
    mrp: mrp === null ? "" : hundredthsText(mrp),
    qty: line.qty === null ? "" : String(line.qty),
    free: line.free ? String(line.free) : "",
    rate: line.rate === null ? "" : hundredthsText(line.rate),
    disc: line.discount_bp ? hundredthsText(line.discount_bp) : "",
    gst: hundredthsText(line.gst_bp ?? medicine.gst_rate_bp),
    fileNote: line.problems.length > 0 ? `File line ${line.line}: ${line.problems.join("; ")}` : undefined,
  };
}

export function loadedText(result: PurchaseFileResult): string {
  const matched = result.lines.filter((l) => l.medicine !== null).length;
  const skipped = result.skipped > 0 ? ` · ${result.skipped} rows left out (totals, blanks)` : "";
  return `Loaded ${matched} of ${result.lines.length} items${skipped}`;
}

export function unmatchedHeading(n: number): string {
  return `${n} ${n === 1 ? "item" : "items"} from the file aren't matched to a medicine yet. Pick each one — it's remembered for this supplier's next bill.`;
}

/** One match per item text: a later pick replaces an earlier one. */
export function learnMatch(learned: PurchaseMatch[], match: PurchaseMatch): PurchaseMatch[] {
  return [...learned.filter((m) => m.item !== match.item), match];
}

/** A header line typed in the box, when it asks for a fresh preview. */
export function changedHeaderLine(text: string, current: number): number | null {
  const t = text.trim();
  if (!/^\d+$/.test(t)) return null;
  const n = Number(t);
  return n > 0 && n !== current ? n : null;
}
