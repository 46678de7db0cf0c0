import type { MedicineFields } from "./calls";

/** A new medicine as the form starts it. */
export function newMedicineFields(): MedicineFields {
  return {
    name: "",
    manufacturer: "",
    salt: "",
    category: "",
    product_type: "medicine",
    storage: "",
    schedule: "none",
    pack_unit: "strip",
    pack_label: "",
    pack_size: 10,
    loose_unit: "tablet",
    sell_loose: true,
    hsn: "3004",
    gst_rate_bp: 500,
    barcode: "",
    sku: "",
    rack: "",
    reorder_units: 0,
  };
}

/** The eighteen stated fields of a medicine, in their order, and nothing else. */
export function fieldsOf(m: MedicineFields): MedicineFields {
  const f = newMedicineFields();
  for (const key of Object.keys(f) as (keyof MedicineFields)[]) (f as unknown as Record<string, unknown>)[key] = m[key];
  return f;
}

/** What "Units in one pack" keeps of a typed text: a whole number, 1 for anything below 1. */
export function packSizeOf(text: string): number {
  const n = Math.trunc(Number(text));
  return Number.isFinite(n) && n >= 1 ? n : 1;
}

/**
 * The reorder level in units for a text in packs: empty is 0, a negative number or no number
 * is −1, else the packs times the pack size rounded to the nearest unit.
 */
export function reorderUnits(text: string, packSize: number): number {
  const t = text.trim();
  if (t === "") return 0;
  const n = Number(t);
  if (!Number.isFinite(n) || n < 0) return -1;
  return Math.round(n * Math.max(packSize, 1));
}

/** A stored reorder level as packs: two decimals at most, no trailing zeros, empty for 0. */
export function reorderText(units: number, packSize: number): string {
  if (units === 0) return "";
  return String(Math.round((units / Math.max(packSize, 1)) * 100) / 100);
}

export function sameFields(a: MedicineFields, b: MedicineFields): boolean {
  return (Object.keys(a) as (keyof MedicineFields)[]).every((k) => a[k] === b[k]);
}
