// The sample bill of the bill design screen: three lines priced the way the counter prices
// them, laid out like a saved bill with the settings being edited.
import type { BillPrint, DocTotals, LineCalc, SaleLine, ShopSettings } from "./billPayload";

const FULL = 10000;

/** Rounds a ratio of whole numbers to the nearest, halves away from zero. */
function roundDiv(n: number, d: number): number {
  const q = Math.round(Math.abs(n) / d);
  return n < 0 ? -q : q;
}

/**
 * A sale line's money: MRP includes the GST, the tax is worked out on the base left after
 * taking it out, and the taxable value is what the total leaves after the tax.
 */
export function priceSampleLine(mrp: number, units: number, packSize: number, discountBp: number, gstBp: number, taxed: boolean): LineCalc {
  const gross = roundDiv(units * mrp, packSize);
  const discount = roundDiv(gross * discountBp, FULL);
  const total = gross - discount;
  if (!taxed || gstBp === 0) return { gross, discount, taxable: total, cgst: 0, sgst: 0, igst: 0, total };
  const base = roundDiv(total * FULL, FULL + gstBp);
  const cgst = roundDiv(base * gstBp, 2 * FULL);
  return { gross, discount, taxable: total - 2 * cgst, cgst, sgst: cgst, igst: 0, total };
}

const SAMPLE_LINES = [
  { name: "Paracetamol 650 Tablet", manufacturer: "Micro Labs", batch_no: "PC2401", units: 15, pack_size: 15, mrp: 3050, discount: 0, schedule: "none" },
  { name: "Azithromycin 500 Tablet", manufacturer: "Alembic", batch_no: "AZ2402", units: 5, pack_size: 5, mrp: 11920, discount: 1000, schedule: "h" },
  { name: "Pantoprazole 40 Tablet", manufacturer: "Sun Pharma", batch_no: "PN2403", units: 10, pack_size: 15, mrp: 19900, discount: 1000, schedule: "none" },
] as const;

export function sumTotals(lines: LineCalc[], roundOff: boolean): DocTotals {
  const sum = (pick: (l: LineCalc) => number) => lines.reduce((s, l) => s + pick(l), 0);
  const exact = sum((l) => l.total);
  const grand = roundOff ? roundDiv(exact, 100) * 100 : exact;
  return {
    gross: sum((l) => l.gross), discount: sum((l) => l.discount), taxable: sum((l) => l.taxable), cgst: sum((l) => l.cgst),
    sgst: sum((l) => l.sgst), igst: sum((l) => l.igst), exact, round_off: grand - exact, grand_total: grand,
  };
}

const IST_MS = 330 * 60_000;
const DAY_MS = 86_400_000;

/** 9 Dec 2026 at the time of day `now` is in India. */
function sampleBillTime(now: number): number {
  const timeOfDay = (((now + IST_MS) % DAY_MS) + DAY_MS) % DAY_MS;
  return Date.UTC(2026, 11, 9) - IST_MS + timeOfDay;
}

/** Stands in for the ids a saved bill carries; the print shows none of them. */
const SAMPLE_ID = "00000000-0000-4000-8000-000000000000";

/** The sample bill for the settings being edited, dated 9 Dec 2026 at the time it is now. */
export function sampleBill(shop: ShopSettings, now = Date.now()): BillPrint {
  const regular = shop.gst_mode === "regular";
  const lines: SaleLine[] = SAMPLE_LINES.map((l) => ({
    medicine_id: SAMPLE_ID, batch_id: SAMPLE_ID, name: l.name, manufacturer: l.manufacturer, hsn: "3004", schedule: l.schedule,
    pack_size: l.pack_size, pack_unit: "strip", loose_unit: "tab", batch_no: l.batch_no, expiry: "2027-08-31", units: l.units,
    mrp: l.mrp, rate: l.mrp, cost: null, discount_bp: l.discount, gst_bp: regular ? 1200 : 0,
    calc: priceSampleLine(l.mrp, l.units, l.pack_size, l.discount, 1200, regular), returned_units: 0,
  }));
  const totals = sumTotals(lines.map((l) => l.calc), shop.round_off);
  return {
    shop,
    state_name: "Kerala",
    customer_state_name: "Kerala",
    amount_words: "Rupees (amount in words) Only",
    tax_note: shop.gst_mode === "composition" ? "Composition taxable person, not eligible to collect tax on supplies" : "",
    upi_uri: null,
    printed_by: "Sample",
    detail: {
      title: regular ? "Tax invoice" : "Bill of supply",
      customer_balance: null,
      payments: [{ mode: "cash", amount: totals.grand_total, reference: "" }],
      lines,
      sale: {
        id: SAMPLE_ID,
        bill_no: `${shop.invoice_prefix}/2627/000123`,
        bill_date: "2026-12-09",
        created_at: sampleBillTime(now),
        by_name: "Counter",
        status: "posted",
        party: {
          customer_id: null, customer_name: "Ramesh Kumar", customer_phone: "98470 00000", customer_address: "", customer_gstin: "",
          customer_state: shop.state_code, patient_name: "Ramesh Kumar", patient_address: "", prescriber_id: null, prescriber_name: "Dr. Lakshmi Nair",
          prescriber_reg: "TCMC 12345", rx_note: "",
        },
        supply: regular ? "intra" : "no_tax",
        totals,
        paid: totals.grand_total,
        credit: 0,
        pharmacist_name: shop.pharmacist_name || "Pharmacist name",
        pharmacist_reg: shop.pharmacist_reg_no || "KSPC 00000",
        schedule_reason: "",
        cancel_reason: "",
        cancelled_at: null,
        version: 1,
      },
      returns: [],
      request_id: SAMPLE_ID,
      rx: [],
      cancel_blocked: null,
      whole_pack_lines: [],
    },
  };
}
