// The purchase entry screen's rules: an entry row as typed, what a row still needs before it
// can be priced, and the bill input the core prices and posts.
import { hundredthsText, parseExpiry, parseRupees } from "../../lib/formats";
import type { Medicine } from "../inventory";
import type { PurchaseInput, PurchaseLineInput } from "./calls";

export interface EntryRow {
  key: string;
  medicine: Medicine;
  batch: string;
  expiry: string;
  mrp: string;
  qty: string;
  free: string;
  rate: string;
  disc: string;
  gst: string;
  /** what the file said was wrong with the line it came from */
  fileNote?: string;
}

export function newRow(key: string, medicine: Medicine, qty = "", rate = ""): EntryRow {
  return {
    key,
    medicine,
    batch: "",
    expiry: "",
    mrp: medicine.mrp ? hundredthsText(medicine.mrp) : "",
    qty,
    free: "",
    rate,
    disc: "",
    gst: hundredthsText(medicine.gst_rate_bp),
  };
}

/** A percentage as typed: empty is 0; up to three digits with two decimals; at most 100. */
export function readPercent(text: string): number | null {
  const t = text.trim();
  if (t === "") return 0;
  const m = /^(\d{1,3})(?:\.(\d{1,2}))?$/.exec(t);
  if (!m) return null;
  const bp = Number(m[1]) * 100 + Number((m[2] ?? "").padEnd(2, "0"));
  return bp > 10000 ? null : bp;
}

/** Whole packs as typed: empty is 0; one to six digits. */
function readPacks(text: string): number | null {
  const t = text.trim();
  if (t === "") return 0;
  return /^\d{1,6}$/.test(t) ? Number(t) : null;
}

export type RowCheck = { ok: true; line: PurchaseLineInput } | { ok: false; needs: string };

/** The first thing the row still needs, or the line it becomes. */
export function checkRow(row: EntryRow): RowCheck {
  const fail = (needs: string): RowCheck => ({ ok: false, needs });
  const batch = row.batch.trim();
  if (batch === "") return fail("batch");
  const expiry = parseExpiry(row.expiry);
  if (expiry === null) return fail("expiry (MM/YY)");
  const mrp = parseRupees(row.mrp);
  if (mrp === null || mrp <= 0) return fail("MRP");
  const qty = readPacks(row.qty);
  const free = readPacks(row.free);
  if (qty === null || free === null || qty + free <= 0) return fail("quantity");
  const rate = row.rate.trim() === "" ? 0 : parseRupees(row.rate);
  if (rate === null || (qty > 0 && rate <= 0)) return fail("rate");
  const discount = readPercent(row.disc);
  if (discount === null) return fail("discount %");
  const gst = readPercent(row.gst);
  if (gst === null) return fail("GST %");
  return {
    ok: true,
    line: { medicine_id: row.medicine.id, batch_no: batch, expiry, mfg_date: null, mrp, sale: null, qty, free, rate, discount_bp: discount, gst_bp: gst },
  };
}

export interface EntryHead {
  requestId: string;
  supplierId: string;
  invoiceNo: string;
  invoiceDate: string;
  invoiceTotal: string;
  note: string;
  poId: string | null;
}

/** The bill to price, or null while something is missing; with it, the first row that needs more. */
export function assembleInput(head: EntryHead, rows: EntryRow[]): { input: PurchaseInput | null; missing: { index: number; needs: string } | null } {
  const lines: PurchaseLineInput[] = [];
  let missing: { index: number; needs: string } | null = null;
  rows.forEach((row, index) => {
    const checked = checkRow(row);
    if (checked.ok) lines.push(checked.line);
    else missing ??= { index, needs: checked.needs };
  });
  const total = head.invoiceTotal.trim() === "" ? null : parseRupees(head.invoiceTotal);
  const ready =
    head.supplierId !== "" && head.invoiceNo.trim() !== "" && rows.length > 0 && missing === null && (head.invoiceTotal.trim() === "" || total !== null);
  const input: PurchaseInput | null = ready
    ? {
        request_id: head.requestId,
        supplier_id: head.supplierId,
        invoice_no: head.invoiceNo,
        invoice_date: head.invoiceDate,
        invoice_total: total,
        lines,
        note: head.note,
        paid: null,
        po_id: head.poId,
      }
    : null;
  return { input, missing };
}

/** Margin basis points as a percent: 1250 → "12.50%", 1200 → "12%". */
export function marginText(bp: number): string {
  return bp % 100 === 0 ? `${bp / 100}%` : `${(bp / 100).toFixed(2)}%`;
}

export const marginTone = (bp: number) => (bp < 0 ? "text-red-700" : bp < 1000 ? "text-amber-700" : "text-green-700");
