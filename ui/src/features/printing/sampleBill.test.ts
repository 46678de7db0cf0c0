import { describe, expect, it } from "vitest";
import { sampleSettings } from "../../test/settings";
import type { ShopSettings } from "./billPayload";
import { priceSampleLine, sampleBill } from "./sampleBill";

const shop = (over: Partial<ShopSettings> = {}) => sampleSettings({ bill_paper: "a5", pharmacist_name: "", pharmacist_reg_no: "", ...over });

describe("sample bill", () => {
  it.each([
    // units, pack, MRP, discount, → gross, discount, taxable, CGST, total
    [15, 15, 3050, 0, { gross: 3050, discount: 0, taxable: 2724, cgst: 163, sgst: 163, igst: 0, total: 3050 }],
    [5, 5, 11920, 1000, { gross: 11920, discount: 1192, taxable: 9578, cgst: 575, sgst: 575, igst: 0, total: 10728 }],
    [10, 15, 19900, 1000, { gross: 13267, discount: 1327, taxable: 10660, cgst: 640, sgst: 640, igst: 0, total: 11940 }],
  ])("prices %s units of %s at MRP %s as the counter does", (units, pack, mrp, discount, calc) => {
    expect(priceSampleLine(mrp, units, pack, discount, 1200, true)).toEqual(calc);
  });

  it("totals the lines and rounds to the rupee when the shop rounds off", () => {
    const t = sampleBill(shop()).detail.sale.totals;
    expect(t).toMatchObject({ gross: 28237, discount: 2519, taxable: 22962, cgst: 1378, sgst: 1378, exact: 25718, round_off: -18, grand_total: 25700 });
    const exact = sampleBill(shop({ round_off: false })).detail.sale.totals;
    expect(exact).toMatchObject({ round_off: 0, grand_total: 25718 });
  });

  it("is a bill of supply without GST for a composition shop, with its note", () => {
    const b = sampleBill(shop({ gst_mode: "composition" }));
    expect(b.detail.title).toBe("Bill of supply");
    expect(b.tax_note).toBe("Composition taxable person, not eligible to collect tax on supplies");
    expect(b.detail.sale.supply).toBe("no_tax");
    expect(b.detail.lines.every((l) => l.gst_bp === 0 && l.calc.cgst === 0 && l.calc.taxable === l.calc.total)).toBe(true);
  });

  it("numbers and dates the bill, and stands in for a missing pharmacist", () => {
    const b = sampleBill(shop(), Date.UTC(2026, 0, 1, 20, 0));
    expect(b.detail.sale.bill_no).toBe("SM/2627/000123");
    // 20:00 UTC is 01:30 the next morning in India: still 9 Dec 2026 there.
    expect(b.detail.sale.created_at).toBe(Date.UTC(2026, 11, 8, 20, 0));
    expect([b.detail.sale.pharmacist_name, b.detail.sale.pharmacist_reg]).toEqual(["Pharmacist name", "KSPC 00000"]);
    expect(b.detail.payments).toEqual([{ mode: "cash", amount: 25700, reference: "" }]);
  });
});
