import { describe, expect, it } from "vitest";
import { testMedicine } from "../../test/medicine";
import type { ReturnableLine } from "./calls";
import { buildReturnInput, expiringBy, pickState, readUnits, type BillPick, type ShelfLine } from "./entry";

const row: ReturnableLine = {
  purchase_line_id: "pl1", purchase_id: "p1", grn_no: "GRN/2627/000001", invoice_no: "KP-101", received_date: "2026-06-01", medicine_id: "m1",
  batch_id: "b1", name: "Dolo 650", batch_no: "B1", expiry: "2027-06-30", pack_size: 10, pack_unit: "strip", loose_unit: "tablet", rate: 2000,
  gst_bp: 1200, returnable: 25,
};
const dolo = testMedicine({ pack_size: 10 });
const shelfLine: ShelfLine = { key: "k", medicine: dolo, batches: [], batchId: "b9", packs: "1", loose: "", rate: "12.50", gst: "12" };
const head = { requestId: "r1", supplierId: "s1", reason: "Expired", note: "" };
const pick = (packs: string, loose = ""): BillPick => ({ row, packs, loose });

describe("return quantities", () => {
  it("are packs times the pack size plus loose, blanks counting 0", () => {
    expect(readUnits("2", "5", 10)).toBe(25);
    expect(readUnits("", "", 10)).toBe(0);
    expect(readUnits("3", "", 0)).toBe(3);
    expect(readUnits("1.5", "", 10)).toBeNull();
    expect(readUnits("", "1234567", 10)).toBeNull();
  });

  it("mark a bill pick above what can go back", () => {
    expect([pickState(pick("2", "5")), pickState(pick("2", "6")), pickState(pick("")), pickState(pick("x"))]).toEqual(["ok", "bad", "blank", "bad"]);
  });

  it("ask for expiry limits by the filter", () => {
    expect([expiringBy("", "2026-03-01"), expiringBy("expired", "2026-03-01"), expiringBy("90d", "2026-03-01")]).toEqual(["", "2026-02-28", "2026-05-30"]);
  });
});

describe("the debit note input", () => {
  it("stops at the first problem of the typed lines", () => {
    const cases: [string, BillPick[], ShelfLine[], string][] = [
      ["bad packs", [pick("1.5")], [], "Dolo 650: quantity looks wrong"],
      ["too many", [pick("2", "6")], [], "Dolo 650 batch B1: only 2 strips + 5 tablets can go back"],
      ["no batch", [], [{ ...shelfLine, batchId: "" }], "Dolo 650: pick the batch"],
      ["nothing typed", [], [{ ...shelfLine, packs: "" }], "Dolo 650: enter how much goes back"],
      ["no rate", [], [{ ...shelfLine, rate: "" }], "Dolo 650: enter the rate per pack"],
      ["negative GST", [], [{ ...shelfLine, gst: "-5" }], "Dolo 650: GST % looks wrong"],
      ["GST as an exponent", [], [{ ...shelfLine, gst: "1e3" }], "Dolo 650: GST % looks wrong"],
      ["GST with three decimals", [], [{ ...shelfLine, gst: "12.345" }], "Dolo 650: GST % looks wrong"],
    ];
    for (const [name, picks, shelf, problem] of cases) expect(buildReturnInput(head, picks, shelf), name).toEqual({ input: null, problem });
  });

  it("sends bill lines by their bill line and shelf lines with rate and GST", () => {
    const built = buildReturnInput(head, [pick(""), pick("2", "5")], [shelfLine, { ...shelfLine, gst: " " }]);
    expect(built.problem).toBeNull();
    expect(built.input?.lines).toEqual([
      { purchase_line_id: "pl1", batch_id: null, units: 25, rate: null, gst_bp: null },
      { purchase_line_id: null, batch_id: "b9", units: 10, rate: 1250, gst_bp: 1200 },
      { purchase_line_id: null, batch_id: "b9", units: 10, rate: 1250, gst_bp: null },
    ]);
    expect(buildReturnInput(head, [pick("")], [])).toEqual({ input: null, problem: null });
  });
});
