// The print payload of a sale bill as sale_print answers it: the saved bill, the shop's
// settings and what the core worked out for the print (state names, words, UPI link).
import { formatMoney } from "../../lib/formats";
import { type BillParty, PAYMENT_MODE_LABELS, type PaymentMode } from "../../lib/vocab";
import type { PaperSettings } from "./pageSetups";

export interface PrintShop extends PaperSettings {
  shop_name: string;
  address: string;
  phone: string;
  email?: string;
  gst_mode: string;
  gstin: string;
  state_code: string;
  drug_licence_20b: string;
  drug_licence_21b: string;
  drug_licence_other?: string;
  logo_data_url?: string;
  upi_vpa?: string;
  invoice_prefix?: string;
  pharmacist_name?: string;
  pharmacist_reg_no?: string;
  round_off?: boolean;
  bill_hide_header?: boolean;
  bill_hide_footer?: boolean;
  bill_content_offset_mm?: number;
  bill_content_bottom_offset_mm?: number;
  bill_logo_scale?: number;
  bill_name_scale?: number;
  bill_address_scale?: number;
  thermal_header_lines?: string;
  thermal_footer_text?: string;
  thermal_show_logo?: boolean;
  dot_matrix_copies?: number;
  dot_matrix_hide_header?: boolean;
  dot_matrix_header_lines?: string;
  dot_matrix_footer_text?: string;
  bill_accent?: string;
  bill_show_hsn?: boolean;
  bill_show_gst_rate?: boolean;
  bill_show_discount?: boolean;
  bill_show_words?: boolean;
  bill_show_savings?: boolean;
  bill_show_printed_by?: boolean;
  bill_footer?: string;
  bill_terms?: string;
  [key: string]: unknown;
}

export interface LineCalc {
  gross?: number;
  discount: number;
  taxable: number;
  cgst: number;
  sgst: number;
  igst: number;
  total: number;
}

export interface BillLine {
  name: string;
  schedule: string;
  manufacturer: string;
  hsn: string;
  batch_no: string;
  expiry: string;
  units: number;
  pack_size: number;
  pack_unit: string;
  loose_unit: string;
  mrp: number;
  gst_bp: number;
  calc: LineCalc;
}

export interface BillTotals {
  gross: number;
  discount: number;
  taxable: number;
  cgst: number;
  sgst: number;
  igst: number;
  round_off: number;
  grand_total: number;
  exact?: number;
}

export interface BillPrint {
  shop: PrintShop;
  state_name: string;
  customer_state_name: string;
  amount_words: string;
  tax_note: string;
  upi_uri: string | null;
  printed_by: string;
  detail: {
    title: string;
    customer_balance: number | null;
    payments: { mode: string; amount: number }[];
    lines: BillLine[];
    sale: {
      bill_no: string;
      created_at: number;
      status: string;
      supply: string;
      credit: number;
      pharmacist_name: string;
      pharmacist_reg: string;
      by_name: string | null;
      totals: BillTotals;
      party: BillParty;
    };
  };
}

export const payModeName = (mode: string) => PAYMENT_MODE_LABELS[mode as PaymentMode] ?? mode;

/** Paise as 1,23,456.78: Indian grouping, two decimals, no rupee sign. */
export const money = (paise: number) => formatMoney(paise).replace("₹", "");

export const scheduleTag = (schedule: string) => (schedule && schedule !== "none" ? ` [${schedule.toUpperCase()}]` : "");

export function licenceLine(shop: PrintShop): string {
  return [
    shop.drug_licence_20b && `DL 20B: ${shop.drug_licence_20b}`,
    shop.drug_licence_21b && `21B: ${shop.drug_licence_21b}`,
    shop.drug_licence_other,
  ]
    .filter(Boolean)
    .join(" · ");
}

export const hasGst = (t: BillTotals) => t.cgst + t.sgst + t.igst > 0;
export const showsGstin = (shop: PrintShop) => shop.gst_mode !== "unregistered" && !!shop.gstin;
