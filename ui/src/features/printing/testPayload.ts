// A saved bill's print payload for the layouts' tests.
import type { BillLine, BillPrint, PrintShop } from "./billPayload";

export function printLine(over: Partial<BillLine> = {}): BillLine {
  return {
    name: "Dolo 650 Tablet", schedule: "none", manufacturer: "Micro Labs", hsn: "3004", batch_no: "DL2401", expiry: "2027-08-31",
    units: 30, pack_size: 15, pack_unit: "strip", loose_unit: "tab", mrp: 3050, gst_bp: 1200,
    calc: { discount: 0, taxable: 5446, cgst: 327, sgst: 327, igst: 0, total: 6100 },
    ...over,
  };
}

export function billPrint(shop: Partial<PrintShop> = {}, over: Partial<BillPrint["detail"]["sale"]> = {}, lines = [printLine()]): BillPrint {
  const total = lines.reduce((s, l) => s + l.calc.total, 0);
  return {
    shop: {
      shop_name: "Sree Medicals", address: "Market Road\nAluva", phone: "0484 2620000", gst_mode: "regular", gstin: "32ABCDE1234F1Z5",
      state_code: "32", drug_licence_20b: "KL-20B", drug_licence_21b: "KL-21B", bill_paper: "dot_matrix_half", bill_show_words: true,
      bill_orientation: "portrait", bill_custom_width_mm: 105, bill_custom_height_mm: 148, printer_shift_mm: 0, printer_scale_pct: 100,
      ...shop,
    },
    state_name: "Kerala", customer_state_name: "Kerala", amount_words: "Rupees Sixty One Only", tax_note: "", upi_uri: null, printed_by: "Meera",
    detail: {
      title: "Tax invoice", customer_balance: null, payments: [{ mode: "cash", amount: total }], lines,
      sale: {
        bill_no: "SM/2627/000001", created_at: Date.UTC(2026, 11, 9, 6, 0), status: "posted", supply: "intra", credit: 0,
        pharmacist_name: "Anitha Raj", pharmacist_reg: "KSPC 12345", by_name: "Meera",
        totals: { gross: total, discount: 0, taxable: 5446, cgst: 327, sgst: 327, igst: 0, round_off: 0, grand_total: total },
        party: {
          customer_id: null, prescriber_id: null, rx_note: "", customer_name: "", customer_phone: "", customer_address: "", customer_gstin: "", customer_state: "", patient_name: "",
          patient_address: "", prescriber_name: "", prescriber_reg: "",
        },
        ...over,
      },
    },
  };
}
