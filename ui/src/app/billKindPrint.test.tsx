import { cleanup } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { fakeCore } from "../test/fakeCore";
import { sampleSettings } from "../test/settings";
import { emptyParty } from "../lib/vocab";
import { type Customer, type KhataReceipt, printReceipt } from "../features/customers";
import { type DayClose, printSlip } from "../features/day-close";
import { printReturnNote, type ReturnPrint } from "../features/returns";
import type { ShopSettings } from "../features/shop-settings";
import { printVoucher, type Supplier, type SupplierVoucher } from "../features/suppliers";

const calc = (total: number) => ({ gross: total, discount: 0, taxable: total - 60, cgst: 30, sgst: 30, igst: 0, total });

const returnPrint = (shop: ShopSettings): ReturnPrint => ({
  shop, title: "Sale return", amount_words: "Rupees One Hundred Twenty Only", printed_by: "Meera",
  party: { ...emptyParty(), patient_name: "Ravi", customer_phone: "98470 00000" },
  ret: {
    id: "r1", return_no: "SMSR/25-26/000004", return_date: "2026-03-15", created_at: Date.UTC(2026, 2, 15, 6), by_name: "Meera",
    sale_id: "s1", bill_no: "SM/25-26/000120", bill_date: "2026-03-10", credit_note: false, reason: "Wrong medicine",
    totals: { gross: 12_000, discount: 0, taxable: 11_880, cgst: 60, sgst: 60, igst: 0, round_off: 0, total: 12_000 },
    to_khata: 2_000, refunded: 10_000, refund_mode: "upi",
    lines: [
      { line: 1, medicine_id: "m1", batch_id: "b1", name: "Dolo 650", batch_no: "DL01", units: 10, restock: false, calc: calc(3_000) },
      { line: 2, medicine_id: "m2", batch_id: "b2", name: "Crocin", batch_no: "CR07", units: 15, restock: false, calc: calc(9_000) },
    ],
  },
});

const customer: Customer = {
  id: "c1", name: "Ravi Kumar", phone: "98470 00000", address: "", gstin: "", state_code: "32", credit_limit: 0, notes: "",
  active: true, version: 3, balance: -500, last_bill_at: null, last_reminded_at: null,
};
const receipt = (shop: ShopSettings): KhataReceipt => ({
  shop, receipt_no: "SMRC/25-26/000002", date: "2026-03-15", amount: 100_000, mode: "upi", note: "ref 44", customer, received_by: "Meera",
});

const supplier: Supplier = {
  id: "p1", name: "Kerala Pharma", contact_person: "", phone: "", email: "", address: "Kochi", gstin: "", state_code: "32", dl_no: "",
  credit_days: 30, notes: "", active: true, version: 1, balance: 0, last_purchase_at: null,
};
const voucher = (shop: ShopSettings): SupplierVoucher => ({
  shop, supplier, balance_after: 25_000, amount_words: "Rupees Five Thousand Only", printed_by: "Meera",
  payment: { id: "v1", supplier_id: "p1", voucher_no: "SMPV/25-26/000009", date: "2026-03-15", amount: 500_000, mode: "cheque", pay_ref: "004512", note: "", by_name: null },
});

const dayClose: DayClose = {
  id: "d1", version: 1, close_date: "2026-03-15", opening_cash: 200_000, bills: 42, sales_total: 1_850_000, cash: 1_000_000, upi: 600_000,
  card: 150_000, credit_given: 100_000, collected: 50_000, collected_cash: 20_000, refunded: 10_000, refunded_cash: 10_000,
  paid_out_cash: 300_000, expected_cash: 910_000, counted_cash: 909_850, variance: -150, kept_cash: 200_000, note: "", closed_by: "Meera",
  closed_at: 0, reclosed: true,
};

const documents: [string, (shop: ShopSettings) => Promise<unknown>][] = [
  ["return", (shop) => printReturnNote(returnPrint(shop))],
  ["receipt", (shop) => printReceipt(receipt(shop))],
  ["voucher", (shop) => printVoucher(voucher(shop))],
  ["day close", (shop) => printSlip(dayClose, shop)],
];

const root = () => document.getElementById("print-root")!;
const pageRule = () => root().querySelector("style")!.textContent!;
const printedLines = () => [...root().querySelectorAll("[data-layout=thermal] > div")].map((d) => d.textContent);

beforeEach(() => {
  document.body.insertAdjacentHTML("beforeend", "<div id='print-root'></div>");
  fakeCore.commands.print_page = () => null;
});
afterEach(() => {
  cleanup();
  root().remove();
});

describe("bill-kind documents follow the bill paper", () => {
  const adjusted = { printer_shift_mm: 2, printer_scale_pct: 100 };
  describe.each(documents)("the %s", (_, print) => {
    it.each([
      ["thermal_80", "thermal", "size: 80mm auto;", "8.5pt", false],
      ["thermal_58", "thermal", "size: 58mm auto;", "7.5pt", false],
      ["a5", "sheet", "size: 148mm 210mm;", null, true],
      ["dot_matrix_half", "sheet", "size: 210mm 297mm;", null, true],
    ])("on %s paper prints the %s variant", async (paper, variant, size, font, withAdjustment) => {
      await print(sampleSettings({ bill_paper: paper, ...adjusted }));
      const thermal = root().querySelector<HTMLElement>("[data-layout=thermal]");
      expect(thermal ? "thermal" : "sheet").toBe(variant);
      if (font) expect(thermal!.style.fontSize).toBe(font);
      expect(root().querySelector("pre")).toBeNull();
      expect(pageRule()).toContain(size);
      expect(pageRule().includes("left: 2mm")).toBe(withAdjustment);
      expect(fakeCore.called("print_page")).toHaveLength(1);
    });
  });
});

describe("thermal layouts", () => {
  const roll = sampleSettings({ bill_paper: "thermal_80" });

  it("lays the return out line by line, marking every line not put back into stock", async () => {
    await printReturnNote(returnPrint(roll));
    expect(printedLines()).toEqual([
      "Sree Medicals0484 2620000SALE RETURN", "",
      "No: SMSR/25-26/000004", "Date: 15 Mar 2026", "Against bill SM/25-26/000120 of 10 Mar 2026", "Ravi", "",
      "Dolo 65010 u · DL01 · not restocked30.00", "Crocin15 u · CR07 · not restocked90.00", "",
      "GST included1.20", "TOTAL₹120.00", "Off khata20.00", "Refunded (UPI)100.00", "",
      "Reason: Wrong medicine", "Customer sign: ____________",
    ]);
  });

  it("writes the receipt with what is still due, an advance counting as nothing", async () => {
    await printReceipt(receipt(roll));
    expect(printedLines().slice(2)).toEqual([
      "No: SMRC/25-26/000002", "Date: 15 Mar 2026", "",
      "Received fromRavi Kumar", "Phone98470 00000", "Amount₹1,000.00", "ByUPI · ref 44", "Still due₹0.00", "Received by Meera",
    ]);
  });

  it("writes the voucher's cheque, what is still owed and a blank payer to sign", async () => {
    await printVoucher(voucher(roll));
    expect(printedLines().slice(2)).toEqual([
      "No: SMPV/25-26/000009", "Date: 15 Mar 2026", "",
      "Paid to: Kerala Pharma", "AMOUNT₹5,000.00", "Rupees Five Thousand Only", "By: Cheque · Cheque no. 004512",
      "After this: ₹250.00 still owed", "", "Received by: ____________", "Paid by: ____________",
    ]);
  });

  it("keeps the day close's sub-rows indented and shows a shortfall of 1.50 in bold", async () => {
    await printSlip({ ...dayClose, note: "Drawer jammed" }, roll);
    const lines = printedLines();
    expect(lines[1]).toBe("15 Mar 2026 · closed by Meera (closed again)");
    expect(lines).toContain("  of it in cash200.00");
    expect(lines.slice(-7)).toEqual(["Kept for tomorrow2,000.00", "To bank / owner7,098.50", "", "Note: Drawer jammed", "", "Cashier: ____________", "Owner: ______________"]);
    const short = [...root().querySelectorAll<HTMLElement>("[data-layout=thermal] > div")].find((d) => d.textContent === "Short1.50")!;
    expect(short.style.fontWeight).toBe("700");
  });
});

describe("sheet layouts", () => {
  const sheet = sampleSettings({ bill_paper: "a4" });

  it("marks each return line not restocked and names the refund mode", async () => {
    await printReturnNote(returnPrint(sheet));
    expect(root().textContent!.match(/\(not restocked\)/g)).toHaveLength(2);
    expect(root().textContent).toContain("Refunded by UPI100.00");
    expect(root().textContent).toContain("GSTIN 32ABCDE1234F1Z5");
  });

  it("shows the day close's shortfall of 1.50 in bold", async () => {
    await printSlip(dayClose, sheet);
    const cells = [...root().querySelectorAll<HTMLElement>("td")];
    const short = cells[cells.findIndex((c) => c.textContent === "Short") + 1]!;
    expect(short.textContent).toBe("1.50");
    expect(short.style.fontWeight).toBe("700");
    expect(root().textContent).toContain("Closed by Meera · closed again");
  });
});
