import { describe, expect, it } from "vitest";
import { testMedicine } from "../../test/medicine";
import { checkRow } from "./entry";
import type { PurchaseFileLine } from "./importCalls";
import { changedHeaderLine, learnMatch, loadedText, rowFromLine, unmatchedHeading } from "./importMapping";

const dolo = testMedicine({ mrp: 3050, pack_size: 10 });
const line = (fields: Partial<PurchaseFileLine>): PurchaseFileLine => ({
  line: 4, item: "DOLO 650 TAB", medicine: null, batch_no: "", expiry: null, mrp: null, qty: null, free: null, rate: null,
  discount_bp: null, gst_bp: null, problems: [], ...fields,
});

describe("a read line as an entry row", () => {
  it("takes the file's values as typed decimals", () => {
    const row = rowFromLine("k", line({ batch_no: "DL24A", expiry: "2027-08-31", mrp: 3400, qty: 10, free: 1, rate: 2205, discount_bp: 250, gst_bp: 500 }), dolo);
    expect(row).toMatchObject({ batch: "DL24A", expiry: "08/27", mrp: "34", qty: "10", free: "1", rate: "22.05", disc: "2.5", gst: "5", fileNote: undefined });
    expect(checkRow(row).ok).toBe(true);
  });

  it("falls back to the medicine's MRP and GST and leaves the rest empty", () => {
    const row = rowFromLine("k", line({ free: 0, discount_bp: 0 }), dolo);
    expect(row).toMatchObject({ batch: "", expiry: "", mrp: "30.5", qty: "", free: "", rate: "", disc: "", gst: "12" });
    expect(rowFromLine("k", line({}), { ...dolo, mrp: null }).mrp).toBe("");
    // no expiry in the file: the entry screen asks for it
    expect(checkRow({ ...row, batch: "B1", qty: "2", rate: "20" })).toEqual({ ok: false, needs: "expiry (MM/YY)" });
  });

  it("carries the line's problems as its note", () => {
    const row = rowFromLine("k", line({ line: 7, problems: ["MRP “abc” isn't an amount", "Rate “x” isn't an amount"] }), dolo);
    expect(row.fileNote).toBe("File line 7: MRP “abc” isn't an amount; Rate “x” isn't an amount");
  });
});

describe("loading texts", () => {
  it("count the matched items and the rows left out", () => {
    const lines = [line({ medicine: dolo }), line({}), line({ medicine: dolo })];
    expect(loadedText({ lines, skipped: 0 })).toBe("Loaded 2 of 3 items");
    expect(loadedText({ lines, skipped: 2 })).toBe("Loaded 2 of 3 items · 2 rows left out (totals, blanks)");
    expect(unmatchedHeading(1)).toMatch(/^1 item from the file aren't matched/);
    expect(unmatchedHeading(2)).toBe(
      "2 items from the file aren't matched to a medicine yet. Pick each one — it's remembered for this supplier's next bill.",
    );
  });
});

describe("learned matches", () => {
  it("keep one match per item text, the latest", () => {
    let learned = learnMatch([], { item: "ZINCO CAP", medicine_id: "m1" });
    learned = learnMatch(learned, { item: "BECO CAP", medicine_id: "m2" });
    learned = learnMatch(learned, { item: "ZINCO CAP", medicine_id: "m3" });
    expect(learned).toEqual([{ item: "BECO CAP", medicine_id: "m2" }, { item: "ZINCO CAP", medicine_id: "m3" }]);
  });
});

describe("the header line box", () => {
  it("asks again only for another whole line above zero", () => {
    const cases: [string, number | null][] = [["5", 5], [" 5 ", 5], ["3", null], ["0", null], ["abc", null], ["2.5", null], ["", null]];
    for (const [typed, wanted] of cases) expect(changedHeaderLine(typed, 3), typed).toBe(wanted);
  });
});
