// The words and rules of prescription orders on screen: status and source labels, the order
// form's lines in packs and loose units with its first problem, the packing scan, and the
// counter bill made from an order.
import type { BadgeTone } from "../../lib/kit";
import { type BillLine, type CounterBill, newBill } from "../counter";
import type { PhoneCustomer, RxBillStart, RxInput, RxOrderFields, RxOrderLine, RxSource, RxStatus } from "./calls";

export const STATUS_LABEL: Record<RxStatus, string> = {
  on_hold: "On hold",
  queue: "Queue",
  packing: "Packing",
  ready: "Ready",
  delivered: "Delivered",
  cancelled: "Cancelled",
};
export const STATUS_TONE: Record<RxStatus, BadgeTone> = {
  on_hold: "amber",
  queue: "slate",
  packing: "violet",
  ready: "blue",
  delivered: "green",
  cancelled: "slate",
};
export const SOURCE_LABEL: Record<RxSource, string> = {
  phone: "Phone",
  whatsapp: "WhatsApp",
  counter: "Left at counter",
  other: "Other",
};

export const isOpen = (status: RxStatus) => status !== "delivered" && status !== "cancelled";

/** What the form knows of a medicine on the order. */
export interface FormMedicine {
  id: string;
  name: string;
  pack_size: number;
  pack_unit?: string | null;
  loose_unit?: string | null;
}

export interface FormLine {
  medicine: FormMedicine;
  packs: string;
  loose: string;
  note: string;
}

export interface RxForm extends RxOrderFields {
  lines: FormLine[];
}

export function emptyForm(): RxForm {
  return {
    source: "phone",
    customer_id: null,
    customer_name: "",
    customer_phone: "",
    address: "",
    patient_name: "",
    prescriber_name: "",
    delivery: "pickup",
    due_by: "",
    note: "",
    lines: [],
  };
}

/** Whether the medicine is sold in loose units as well as packs. */
export const hasLoose = (m: FormMedicine) => m.pack_size > 1;

const FIVE_DIGITS = /^\d{0,5}$/;

/** Packs × the pack size + loose units; null when a field is not up to five digits or the sum is 0. */
export function lineUnits(line: FormLine): number | null {
  const packs = line.packs.trim();
  const loose = line.loose.trim();
  if (!FIVE_DIGITS.test(packs) || !FIVE_DIGITS.test(loose)) return null;
  const units = Number(packs || 0) * Math.max(line.medicine.pack_size, 1) + Number(loose || 0);
  return units > 0 ? units : null;
}

/** An order's line as the form edits it: whole packs, and the rest as loose units. */
export function formLine(line: Pick<RxOrderLine, "medicine_id" | "name" | "units" | "note" | "pack_size" | "pack_unit" | "loose_unit">): FormLine {
  const size = Math.max(line.pack_size, 1);
  const loose = line.units % size;
  return {
    medicine: { id: line.medicine_id, name: line.name, pack_size: line.pack_size, pack_unit: line.pack_unit, loose_unit: line.loose_unit },
    packs: String(Math.floor(line.units / size)),
    loose: loose > 0 ? String(loose) : "",
    note: line.note,
  };
}

/** The first thing that keeps the form from being saved, or null. */
export function formProblem(form: RxForm): string | null {
  if (form.customer_name.trim() === "" && !/\d/.test(form.customer_phone)) return "Add the customer's name or phone";
  if (form.lines.length === 0) return "Add the medicines";
  const bad = form.lines.find((l) => lineUnits(l) === null);
  if (bad) return `Check the quantity of ${bad.medicine.name}`;
  if (form.delivery === "home" && form.address.trim() === "") return "Add the address for home delivery";
  return null;
}

export function formInput(form: RxForm): RxInput {
  const { lines, ...fields } = form;
  return { ...fields, lines: lines.map((l) => ({ medicine_id: l.medicine.id, units: lineUnits(l) ?? 0, note: l.note })) };
}

/** The last ten digits of a phone field, or null while it has fewer. */
export function lastTenDigits(phone: string): string | null {
  const digits = phone.replace(/\D/g, "");
  return digits.length >= 10 ? digits.slice(-10) : null;
}

/** The form linked to the customer whose phone is exactly the digits, when it is not linked yet;
 *  an empty name, and an empty address, are filled from that customer. */
export function linkedForm(form: RxForm, digits: string, rows: readonly PhoneCustomer[]): RxForm | null {
  if (form.customer_id !== null) return null;
  const found = rows.find((c) => c.phone === digits);
  if (!found) return null;
  return {
    ...form,
    customer_id: found.id,
    customer_name: form.customer_name.trim() === "" ? found.name : form.customer_name,
    address: form.address.trim() === "" && found.address !== "" ? found.address : form.address,
  };
}

/** The form with a new phone text; a link holds only while the last ten digits stay the linked ones. */
export function withPhone(form: RxForm, phone: string, linkedDigits: string | null): RxForm {
  const unlink = form.customer_id !== null && lastTenDigits(phone) !== linkedDigits;
  return { ...form, customer_phone: phone, customer_id: unlink ? null : form.customer_id };
}

export type ScanResult = { tick: RxOrderLine } | { already: string } | { missing: string };

/** A scanned code against the checklist: the first unpacked line with that barcode. */
export function scanLine(lines: readonly RxOrderLine[], text: string): ScanResult {
  const code = text.trim().toLowerCase();
  const matching = lines.filter((l) => l.barcode !== "" && l.barcode.toLowerCase() === code);
  if (matching.length === 0) return { missing: text.trim() };
  const next = matching.find((l) => !l.packed);
  return next ? { tick: next } : { already: matching[0]!.name };
}

/** The counter bill of an order: its bill request id, its party, its offered lines. */
export function orderBill(start: RxBillStart, now: number = Date.now()): CounterBill {
  const lines: BillLine[] = start.lines.map((l) => ({
    key: crypto.randomUUID(),
    medicine: l.medicine,
    units: l.units,
    batch_id: null,
    discount_bp: 0,
  }));
  return { ...newBill(now), request_id: start.bill_request_id, party: start.party, lines };
}
