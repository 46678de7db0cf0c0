import type { ShopSettings } from "./calls";

const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

/** Edits not yet saved: the working copy differs from the loaded record as a whole. */
export const isDirty = (working: ShopSettings | null, loaded: ShopSettings | undefined) =>
  working !== null && loaded !== undefined && !same(working, loaded);

/**
 * The working copy once the query delivers `incoming`: taken afresh while nothing is edited,
 * kept as typed otherwise, so a refetch never overwrites unsaved edits.
 */
export function reseeded(working: ShopSettings | null, previous: ShopSettings | undefined, incoming: ShopSettings): ShopSettings {
  if (working === null || previous === undefined || same(working, previous)) return incoming;
  return working;
}

/** Fields marked capitals upper-case the whole text on every keystroke. */
export const capitals = (text: string) => text.toUpperCase();

/** What a number field writes: the number its text denotes, or 0 when it denotes none. */
export function numberOf(text: string): number {
  const n = Number(text.trim());
  return Number.isFinite(n) ? n : 0;
}

/** The key "Labels across" edits: sheet columns on A4 paper, roll columns otherwise. */
export const acrossKey = (s: Pick<ShopSettings, "label_paper">) => (s.label_paper === "a4" ? "label_sheet_columns" : "label_columns");

export const PAPER_NAMES: Record<string, string> = {
  a4: "A4 sheet",
  a5: "A5 sheet",
  a6: "A6 sheet",
  custom: "Custom size",
  thermal_80: "Thermal roll 80 mm",
  thermal_58: "Thermal roll 58 mm",
  dot_matrix_half: "Dot matrix — half sheet",
  dot_matrix_full: "Dot matrix — full sheet",
};
export const paperName = (paper: string) => PAPER_NAMES[paper] ?? paper;

type Key = keyof ShopSettings & string;
const outside = (n: number, lo: number, hi: number) => !(n >= lo && n <= hi);

// The label check names five values at once; the refusal goes to the first one out of range.
const LABEL_LIMITS: [key: Key, lo: number, hi: number][] = [
  ["label_width_mm", 20, 120],
  ["label_height_mm", 10, 80],
  ["label_gap_mm", 0, 10],
];

// The core answers a refused save with one sentence; its opening says which field it is about.
// Refusals about keys edited elsewhere (auto-lock, backup, bill design) name no field here.
const REFUSALS: [start: string, field: (s: ShopSettings) => Key][] = [
  ["Shop name is required", () => "shop_name"],
  ["Bill number prefix", () => "invoice_prefix"],
  ["GST state code", () => "state_code"],
  ["GSTIN", () => "gstin"],
  ["Enter the GSTIN", () => "gstin"],
  ["UPI ID", () => "upi_vpa"],
  ["Enter the UPI ID", () => "upi_vpa"],
  [
    "Labels:",
    (s) => LABEL_LIMITS.find(([key, lo, hi]) => outside(s[key] as number, lo, hi))?.[0] ?? acrossKey(s),
  ],
];

/**
 * The settings key a refusal of `save_settings` is about, or null when this screen shows no
 * field for it (a GSTIN kept while "Not registered" is chosen has no row).
 */
export function refusedSettingsKey(message: string, s: ShopSettings): Key | null {
  const found = REFUSALS.find(([start]) => message.startsWith(start));
  const key = found ? found[1](s) : null;
  return key === "gstin" && s.gst_mode === "unregistered" ? null : key;
}
