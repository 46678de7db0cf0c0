// A saved bill and its returns as the core answers them: the counter, the bills, the returns
// and the prints all read them.
import type { BillParty, PaymentMode } from "./vocab";

export type RefundMode = "cash" | "upi" | "card";

export interface LineCalc {
  gross: number;
  discount: number;
  taxable: number;
  cgst: number;
  sgst: number;
  igst: number;
  total: number;
}

export interface ReturnTotals {
  gross: number;
  discount: number;
  taxable: number;
  cgst: number;
  sgst: number;
  igst: number;
  round_off: number;
  total: number;
}

export interface ReturnedLine {
  line: number;
  medicine_id: string;
  batch_id: string;
  name: string;
  batch_no: string;
  units: number;
  restock: boolean;
  calc: LineCalc;
}

export interface SaleReturn {
  id: string;
  return_no: string;
  return_date: string;
  created_at: number;
  by_name: string | null;
  sale_id: string;
  bill_no: string;
  bill_date: string;
  credit_note: boolean;
  reason: string;
  totals: ReturnTotals;
  to_khata: number;
  refunded: number;
  refund_mode: RefundMode | "credit" | null;
  lines: ReturnedLine[];
}

/** A saved bill as the core answers post_bill and sale_detail. */
export interface SaleDetail {
  sale: {
    id: string;
    bill_no: string;
    bill_date: string;
    created_at: number;
    by_name: string | null;
    status: "posted" | "cancelled";
    party: BillParty;
    supply: "intra" | "inter" | "no_tax";
    totals: { gross: number; discount: number; taxable: number; cgst: number; sgst: number; igst: number; round_off: number; grand_total: number };
    paid: number;
    credit: number;
    pharmacist_name: string;
    pharmacist_reg: string;
    schedule_reason: string;
    cancel_reason: string;
    version: number;
  };
  lines: {
    name: string;
    manufacturer: string;
    schedule: string;
    batch_no: string;
    expiry: string;
    units: number;
    returned_units: number;
    pack_size: number;
    pack_unit: string;
    loose_unit: string;
    mrp: number;
    gst_bp: number;
    calc: { discount: number; total: number };
  }[];
  payments: { mode: PaymentMode; amount: number; reference: string }[];
  title: string;
  customer_balance: number | null;
  returns: SaleReturn[];
  request_id: string;
  rx: { id: string; created_at: number; by_name: string | null }[];
  cancel_blocked: string | null;
}
