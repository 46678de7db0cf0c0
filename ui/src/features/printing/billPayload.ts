// The print payload of a sale bill as sale_print answers it (BillPrint): the saved bill, the
// shop's settings and what the core worked out for the print (state names, words, UPI link).
import { formatMoney } from "../../lib/formats";
import { PAYMENT_MODE_LABELS, type PaymentMode } from "../../lib/vocab";
import type { DocTotals, ShopSettings } from "../../lib/wire.gen";
export type { BillPrint, DocTotals, LineCalc, SaleLine, ShopSettings } from "../../lib/wire.gen";

export const payModeName = (mode: string) => PAYMENT_MODE_LABELS[mode as PaymentMode] ?? mode;

/** Paise as 1,23,456.78: Indian grouping, two decimals, no rupee sign. */
export const money = (paise: number) => formatMoney(paise).replace("₹", "");

export const scheduleTag = (schedule: string) => (schedule && schedule !== "none" ? ` [${schedule.toUpperCase()}]` : "");

export function licenceLine(shop: ShopSettings): string {
  return [
    shop.drug_licence_20b && `DL 20B: ${shop.drug_licence_20b}`,
    shop.drug_licence_21b && `21B: ${shop.drug_licence_21b}`,
    shop.drug_licence_other,
  ]
    .filter(Boolean)
    .join(" · ");
}

export const hasGst = (t: DocTotals) => t.cgst + t.sgst + t.igst > 0;
export const showsGstin = (shop: ShopSettings) => shop.gst_mode !== "unregistered" && !!shop.gstin;
