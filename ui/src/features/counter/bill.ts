// The bill on the counter: one plain record, kept whole as the payload of a held bill, and the
// pure rules over it (quantity text, the label, what is sent to the core, the money derived
// from the quote). Field names are a stored format: held bills written earlier read back.
import { formatQty, parseRupees, type PackFields } from "../../lib/formats";
import { emptyParty, type BillParty, type PaymentMode } from "../../lib/vocab";
import type { BillInputIn, BillLineInputIn, RepeatBill, SalePaymentIn } from "../../lib/wire.gen";
import { isPhoneText } from "../customers";

export interface CounterMedicine extends PackFields {
  id: string;
  name: string;
  schedule: string;
  sell_loose: boolean;
  rack: string;
  stock_units: number;
  barcode?: string;
  sku?: string;
  salt?: string;
  manufacturer?: string;
  nearest_expiry?: string | null;
  mrp?: number | null;
  sale?: number | null;
  active?: boolean;
  [key: string]: unknown;
}

export interface BillLine {
  key: string;
  medicine: CounterMedicine;
  units: number;
  batch_id: string | null;
  discount_bp: number;
}

export interface SplitRow {
  mode: PaymentMode;
  amount: string;
}

export interface CounterBill {
  request_id: string;
  party: BillParty;
  customer_balance: number | null;
  lines: BillLine[];
  mode: PaymentMode;
  split: SplitRow[] | null;
  schedule_reason: string;
  started_at: number;
}

export function newBill(now: number = Date.now()): CounterBill {
  return {
    request_id: crypto.randomUUID(),
    party: emptyParty(),
    customer_balance: null,
    lines: [],
    mode: "cash",
    split: null,
    schedule_reason: "",
    started_at: now,
  };
}

/** A held bill's payload read back, or null when it is not a bill. */
export function readBill(payload: string): CounterBill | null {
  try {
    const b = JSON.parse(payload) as CounterBill;
    if (typeof b?.request_id !== "string" || !Array.isArray(b.lines) || typeof b.party !== "object") return null;
    return { ...newBill(), ...b, party: { ...emptyParty(), ...b.party } };
  } catch {
    return null;
  }
}

/** What the customer field shows for a bill without a saved customer: the name, else the phone. */
export function walkInText(bill: CounterBill): string {
  return bill.party.customer_name || bill.party.customer_phone;
}

/**
 * The bill once the customer field is left holding `typed`: unchanged when it still reads as the
 * walk-in on the bill, else a walk-in by phone (digits, spaces and "+") or by name.
 */
export function withWalkIn(bill: CounterBill, typed: string): CounterBill {
  const t = typed.trim();
  if (t === walkInText(bill)) return bill;
  return {
    ...bill,
    party: {
      ...bill.party,
      customer_id: null,
      customer_name: isPhoneText(t) ? "" : t,
      customer_phone: isPhoneText(t) ? t : "",
      customer_address: "",
      customer_gstin: "",
      customer_state: "",
    },
    customer_balance: null,
  };
}

export function billLabel(bill: CounterBill): string {
  if (bill.party.customer_name) return bill.party.customer_name;
  if (bill.party.patient_name) return bill.party.patient_name;
  if (bill.lines.length > 0) {
    const more = bill.lines.length - 1;
    return bill.lines[0]!.medicine.name + (more > 0 ? ` +${more}` : "");
  }
  return "New bill";
}

/** The bill with the medicines of a customer's earlier bill (`repeat_bill`) it does not hold yet appended, and how many came. */
export function withRepeated(bill: CounterBill, offer: RepeatBill, newKey: () => string = () => crypto.randomUUID()): { bill: CounterBill; added: number } {
  const held = new Set(bill.lines.map((l) => l.medicine.id));
  const added = offer.lines
    .filter((l) => !held.has(l.medicine.id))
    .map((l): BillLine => ({ key: newKey(), medicine: l.medicine, units: l.units, batch_id: null, discount_bp: 0 }));
  return { bill: { ...bill, lines: [...bill.lines, ...added] }, added: added.length };
}

/** Whether loose units may be typed for the medicine. */
export const sellsLoose = (m: CounterMedicine) => m.sell_loose && m.pack_size > 1;

/** "{packs}" or "{packs}+{loose}". */
export function qtyText(units: number, m: CounterMedicine): string {
  if (!sellsLoose(m)) return String(Math.floor(units / Math.max(m.pack_size, 1)));
  const packs = Math.floor(units / m.pack_size);
  const loose = units % m.pack_size;
  return loose > 0 ? `${packs}+${loose}` : String(packs);
}

/** Typed quantity text to loose units; null when it does not read or is 0. */
export function parseQty(text: string, m: CounterMedicine): number | null {
  const t = text.trim();
  const match = /^(\d{1,5})?\s*(?:\+\s*(\d{1,5}))?$/.exec(t);
  if (!match || t === "" || (match[1] === undefined && match[2] === undefined)) return null;
  if (match[2] !== undefined && !sellsLoose(m)) return null;
  if (match[1] === undefined && !t.startsWith("+")) return null;
  const size = Math.max(m.pack_size, 1);
  const units = Number(match[1] ?? 0) * size + Number(match[2] ?? 0);
  return units > 0 ? units : null;
}

export function qtyHint(units: number, m: CounterMedicine): string {
  return formatQty(units, m) + (sellsLoose(m) ? "" : " · whole only");
}

/** A typed discount percentage to basis points; null when it is not 0 to 100. */
export function parseDiscount(text: string): number | null {
  const t = text.trim();
  if (t === "") return 0;
  if (!/^\d+(\.\d+)?$/.test(t)) return null;
  const pct = Number(t);
  return pct >= 0 && pct <= 100 ? Math.round(pct * 100) : null;
}

/** The split rows that read as rupees above 0, in paise. */
export function splitPayments(split: SplitRow[] | null): BillPayment[] {
  if (!split) return [];
  const out: BillPayment[] = [];
  for (const row of split) {
    const paise = parseRupees(row.amount);
    if (paise !== null && paise > 0) out.push({ mode: row.mode, amount: paise, reference: "" });
  }
  return out;
}

/** What `quote_bill` and `post_bill` take: every field, as the counter sends them. */
export type BillInputLine = Required<BillLineInputIn>;
export type BillPayment = Required<SalePaymentIn>;
export type BillInput = Required<Omit<BillInputIn, "lines" | "payments">> & { lines: BillInputLine[]; payments: BillPayment[] };

/** What the quote is asked for: the split payments only, no expected total. */
export function quoteInput(bill: CounterBill): BillInput {
  return {
    request_id: bill.request_id,
    party: bill.party,
    lines: bill.lines.map((l) => ({ medicine_id: l.medicine.id, batch_id: l.batch_id, units: l.units, discount_bp: l.discount_bp })),
    payments: splitPayments(bill.split),
    schedule_reason: bill.schedule_reason,
    expected_total: null,
  };
}

/** The payments saved with the bill: the split, or the one mode for the whole total. */
export function paymentsToPost(bill: CounterBill, total: number): BillInput["payments"] {
  if (bill.split) return splitPayments(bill.split);
  return total > 0 ? [{ mode: bill.mode, amount: total, reference: "" }] : [];
}

export function splitBalance(bill: CounterBill, total: number): number {
  if (!bill.split) return 0;
  return total - splitPayments(bill.split).reduce((sum, p) => sum + p.amount, 0);
}

export function cashPart(bill: CounterBill, total: number): number {
  if (bill.split) return splitPayments(bill.split).filter((p) => p.mode === "cash").reduce((s, p) => s + p.amount, 0);
  return bill.mode === "cash" ? total : 0;
}

/** What the UPI payment QR asks for: the first UPI row of a split, or the whole bill paid by UPI. */
export function upiPart(bill: CounterBill, total: number): number {
  if (bill.split) {
    const row = bill.split.find((r) => r.mode === "upi");
    return row ? (parseRupees(row.amount) ?? 0) : 0;
  }
  return bill.mode === "upi" ? total : 0;
}

/** Cash received minus the cash part, when both can be worked out. */
export function changeDue(bill: CounterBill, total: number, received: string): number | null {
  const got = parseRupees(received);
  const part = cashPart(bill, total);
  return got !== null && part > 0 ? got - part : null;
}

/** Whether a scanned or typed text looks like a barcode: digits only, six or more. */
export const looksLikeBarcode = (text: string) => /^\d{6,}$/.test(text.trim());

/**
 * The row a scan or an early Enter takes: the first row, but for a barcode-like text only when
 * that row carries exactly this barcode (a search by digits can match any medicine's text).
 */
export function scannedRow<T extends { barcode?: string }>(text: string, rows: readonly T[]): T | null {
  const first = rows[0] ?? null;
  if (!first || !looksLikeBarcode(text)) return first;
  return first.barcode === text.trim() ? first : null;
}
