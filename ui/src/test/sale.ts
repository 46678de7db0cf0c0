// Bills as the core answers them, for screen tests: a quote, a saved bill and a customer.
import { emptyParty } from "../lib/vocab";
import type { BillQuote, Customer, DocTotals, SaleDetail, SaleLine } from "../lib/wire.gen";

/** Totals of a bill without tax, all of it `grand_total` unless changed. */
export function testTotals(grand_total: number, over: Partial<DocTotals> = {}): DocTotals {
  return { gross: grand_total, discount: 0, taxable: grand_total, cgst: 0, sgst: 0, igst: 0, exact: grand_total, round_off: 0, grand_total, ...over };
}

/** A bill's line of Dolo 650 (a strip of 10) from batch DL1 at ₹30 a strip, without tax, unless changed. */
export function testSaleLine(units: number, over: Partial<SaleLine> = {}): SaleLine {
  const total = units * 300;
  return {
    medicine_id: "m1", batch_id: "b1", name: "Dolo 650", manufacturer: "Micro Labs", hsn: "3004", schedule: "none",
    pack_size: 10, pack_unit: "strip", loose_unit: "tablet", batch_no: "DL1", expiry: "2029-12-31", units, mrp: 3000, rate: 3000,
    cost: null, discount_bp: 0, gst_bp: 0, calc: { gross: total, discount: 0, taxable: total, cgst: 0, sgst: 0, igst: 0, total },
    returned_units: 0, ...over,
  };
}

/** The quote of a cash bill of the lines, paid in full, unless changed. */
export function testQuote(lines: SaleLine[], over: Partial<BillQuote> = {}): BillQuote {
  const total = lines.reduce((s, l) => s + l.calc.total, 0);
  return {
    lines: lines.map((line, input) => ({ input, line, rack: "A1" })), totals: testTotals(total), supply: "no_tax", title: "Bill of supply",
    problems: [], needs_schedule_reason: false, paid: total, credit: 0, due: total, customer_balance: null, credit_limit: null,
    missing_settings: [], today: "2026-12-09", ...over,
  };
}

/** A saved cash bill of the lines, unless changed. */
export function testSaleDetail(lines: SaleLine[], over: Partial<SaleDetail["sale"]> = {}): SaleDetail {
  const total = lines.reduce((s, l) => s + l.calc.total, 0);
  return {
    sale: {
      id: "s1", bill_no: "PH/2627/000001", bill_date: "2026-12-09", created_at: Date.UTC(2026, 11, 9, 6, 0), by_name: "Asha Menon", status: "posted",
      party: emptyParty(), supply: "no_tax", totals: testTotals(total), paid: total, credit: 0, pharmacist_name: "", pharmacist_reg: "",
      schedule_reason: "", cancel_reason: "", cancelled_at: null, version: 1, ...over,
    },
    lines, payments: [{ mode: "cash", amount: over.totals?.grand_total ?? total, reference: "" }], title: "Bill of supply", customer_balance: null,
    returns: [], request_id: "r1", rx: [], cancel_blocked: null, whole_pack_lines: [],
  };
}

/** A saved customer, Asha Nair, who owes nothing, unless changed. */
export function testCustomer(over: Partial<Customer> = {}): Customer {
  return {
    id: "c1", name: "Asha Nair", phone: "9847012345", address: "", gstin: "", state_code: "", credit_limit: 0, notes: "", active: true,
    version: 1, balance: 0, last_bill_at: null, last_reminded_at: null, ...over,
  };
}
