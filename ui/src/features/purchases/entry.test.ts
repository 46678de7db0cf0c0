import { describe, expect, it } from "vitest";
import { testMedicine } from "../../test/medicine";
import { hundredthsText } from "../../lib/formats";
import { assembleInput, checkRow, type EntryHead, marginText, newRow, readPercent } from "./entry";

const dolo = testMedicine({ mrp: 3050, pack_size: 10 });
const filled = { ...newRow("k", dolo), batch: "ab1", expiry: "8/27", qty: "10", rate: "20" };

describe("entry rows", () => {
  it("start from the medicine's MRP and GST as typed decimals", () => {
    const row = newRow("k", dolo);
    expect([row.mrp, row.gst]).toEqual(["30.5", "12"]);
    expect(hundredthsText(12050)).toBe("120.5");
  });

  it("name the first thing missing, in order", () => {
    const cases: [Partial<typeof filled>, string][] = [
      [{ batch: "  " }, "batch"],
      [{ expiry: "13/27" }, "expiry (MM/YY)"],
      [{ expiry: "08/1999" }, "expiry (MM/YY)"],
      [{ mrp: "0" }, "MRP"],
      [{ qty: "", free: "" }, "quantity"],
      [{ qty: "1.5" }, "quantity"],
      [{ rate: "" }, "rate"],
      [{ disc: "100.01" }, "discount %"],
      [{ gst: "12.345" }, "GST %"],
    ];
    for (const [change, needs] of cases) expect(checkRow({ ...filled, ...change })).toEqual({ ok: false, needs });
  });

  it("become lines: expiry at the month's end, free packs without a rate", () => {
    const checked = checkRow({ ...filled, expiry: "2/28", qty: "", free: "2", rate: "", disc: "5.5" });
    expect(checked.ok && checked.line).toMatchObject({ batch_no: "ab1", expiry: "2028-02-29", qty: 0, free: 2, rate: 0, discount_bp: 550, gst_bp: 1200, mrp: 3050 });
    for (const typed of ["8/27", "08-2027", "08 . 27"]) {
      const c = checkRow({ ...filled, expiry: typed });
      expect(c.ok && c.line.expiry).toBe("2027-08-31");
    }
    // A full date typed is sent as it stands, as the core keeps it; only a month is widened.
    const dated = checkRow({ ...filled, expiry: "2027-08-15" });
    expect(dated.ok && dated.line.expiry).toBe("2027-08-15");
  });

  it("read percentages up to 100 with two decimals", () => {
    expect([readPercent(""), readPercent("100"), readPercent("5.5"), readPercent("100.01"), readPercent("12.345")]).toEqual([0, 10000, 550, null, null]);
  });

  it("write margins with decimals only when needed", () => {
    expect([marginText(1250), marginText(1200), marginText(-350)]).toEqual(["12.50%", "12%", "-3.50%"]);
  });
});

describe("the bill input", () => {
  const head: EntryHead = { requestId: "r", supplierId: "s", invoiceNo: "A-1", invoiceDate: "2026-03-01", invoiceTotal: "", note: "", poId: null };

  it("exists only with a supplier, an invoice number and every line complete", () => {
    expect(assembleInput(head, [filled]).input).toMatchObject({ supplier_id: "s", invoice_total: null, paid: null, lines: [{ qty: 10, rate: 2000 }] });
    expect(assembleInput({ ...head, supplierId: "" }, [filled]).input).toBeNull();
    expect(assembleInput({ ...head, invoiceNo: " " }, [filled]).input).toBeNull();
    expect(assembleInput({ ...head, invoiceTotal: "12,00" }, [filled]).input).toBeNull();
    expect(assembleInput(head, []).input).toBeNull();
    const missing = assembleInput(head, [filled, { ...filled, batch: "" }]);
    expect(missing.input).toBeNull();
    expect(missing.missing).toEqual({ index: 1, needs: "batch" });
  });
});
