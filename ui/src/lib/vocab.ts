import type { BillParty } from "./wire.gen";
export type { BillParty } from "./wire.gen";
// Choices the screens offer; the core decides what it accepts.

export const SCHEDULE_OPTIONS = [
  { value: "none", label: "None", hint: "Sold over the counter" },
  { value: "h", label: "H", hint: "Prescription needed" },
  { value: "h1", label: "H1", hint: "Prescription + H1 register entry" },
  { value: "x", label: "X", hint: "Prescription kept + register entry" },
] as const;

export const GST_RATES_BP = [0, 500, 1200, 1800, 2800, 4000] as const;

export const PACK_UNITS = ["strip", "bottle", "tube", "vial", "box", "pack", "sachet", "jar", "ampoule", "piece"] as const;

export const PRODUCT_CATEGORIES = ["medicine", "surgical", "ayurvedic", "cosmetic", "nutrition", "device", "other"] as const;

export const STORAGE_CONDITIONS = ["", "Below 25°C", "Cool place (8–15°C)", "Fridge (2–8°C)", "Freezer"] as const;

export const PAYMENT_MODES = ["cash", "upi", "card", "credit"] as const;
export type PaymentMode = (typeof PAYMENT_MODES)[number];

export const PAYMENT_MODE_LABELS: Record<PaymentMode, string> = {
  cash: "Cash",
  upi: "UPI",
  card: "Card",
  credit: "Khata",
};

export const SUPPLIER_PAY_MODE_LABELS = {
  cash: "Cash",
  upi: "UPI",
  bank: "Bank transfer",
  cheque: "Cheque",
} as const;

export const EXPIRY_CLASSES = {
  expired: "bg-red-200 text-red-900",
  soon: "bg-red-50 text-red-700",
  near: "bg-amber-50 text-amber-700",
  ok: "text-slate-700",
} as const;

/** The doctor as a paper names them: its own prefix, unless the saved name carries the title ("Dr. Mehta"). */
export function doctorText(prefix: string, name: string): string {
  const n = name.trim();
  return /^dr\b\.?/i.test(n) ? n : `${prefix}${n}`;
}

export function emptyParty(): BillParty {
  return {
    customer_id: null,
    customer_name: "",
    customer_phone: "",
    customer_address: "",
    customer_gstin: "",
    customer_state: "",
    patient_name: "",
    patient_address: "",
    prescriber_id: null,
    prescriber_name: "",
    prescriber_reg: "",
    rx_note: "",
  };
}

export const ROLE_LABELS: Record<string, string> = {
  admin: "Admin",
  pharmacist: "Pharmacist",
  store: "Store & purchase",
  cashier: "Cashier",
};
