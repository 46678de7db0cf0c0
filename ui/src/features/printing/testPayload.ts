// A saved bill's print payload for the layouts' tests.
import { sampleSettings } from "../../test/settings";
import type { BillPrint, SaleLine, ShopSettings } from "./billPayload";

const TEST_ID = "00000000-0000-4000-8000-000000000001";

export function printLine(over: Partial<SaleLine> = {}): SaleLine {
  return {
    medicine_id: TEST_ID, batch_id: TEST_ID, name: "Dolo 650 Tablet", manufacturer: "Micro Labs", hsn: "3004", schedule: "none",
    pack_size: 15, pack_unit: "strip", loose_unit: "tab", batch_no: "DL2401", expiry: "2027-08-31", units: 30, mrp: 3050, rate: 3050,
    cost: null, discount_bp: 0, gst_bp: 1200, calc: { gross: 6100, discount: 0, taxable: 5446, cgst: 327, sgst: 327, igst: 0, total: 6100 },
    returned_units: 0,
    ...over,
  };
}

export function billPrint(shop: Partial<ShopSettings> = {}, over: Partial<BillPrint["detail"]["sale"]> = {}, lines = [printLine()]): BillPrint {
  const total = lines.reduce((s, l) => s + l.calc.total, 0);
  return {
    shop: sampleSettings({
      address: "Market Road\nAluva", drug_licence_20b: "KL-20B", drug_licence_21b: "KL-21B", bill_paper: "dot_matrix_half", bill_footer: "",
      dot_matrix_hide_header: false, ...shop,
    }),
    state_name: "Kerala", customer_state_name: "Kerala", amount_words: "Rupees Sixty One Only", tax_note: "", upi_uri: null, printed_by: "Meera",
    detail: {
      title: "Tax invoice", customer_balance: null, payments: [{ mode: "cash", amount: total, reference: "" }], lines, returns: [], request_id: TEST_ID,
      rx: [], cancel_blocked: null, whole_pack_lines: [],
      sale: {
        id: TEST_ID, bill_no: "SM/2627/000001", bill_date: "2026-12-09", created_at: Date.UTC(2026, 11, 9, 6, 0), by_name: "Meera", status: "posted",
        supply: "intra", paid: total, credit: 0, pharmacist_name: "Anitha Raj", pharmacist_reg: "KSPC 12345", schedule_reason: "", cancel_reason: "",
        cancelled_at: null, version: 1,
        totals: { gross: total, discount: 0, taxable: 5446, cgst: 327, sgst: 327, igst: 0, exact: total, round_off: 0, grand_total: total },
        party: {
          customer_id: null, prescriber_id: null, rx_note: "", customer_name: "", customer_phone: "", customer_address: "", customer_gstin: "", customer_state: "", patient_name: "",
          patient_address: "", prescriber_name: "", prescriber_reg: "",
        },
        ...over,
      },
    },
  };
}
