import { describe, expect, it } from "vitest";
import { testMedicine } from "../../test/medicine";
import type { ReorderLine } from "./calls";
import { addLine, checkLines, initialTicks, lineFromReorder, linesFromDetail, type FormLine } from "./poForm";

const dolo = { id: "m1", name: "Dolo 650", pack_label: "", pack_size: 15 };
const line = (packs: string, rate = ""): FormLine => ({ medicine: dolo, packs, rate });
const row = (over: Partial<ReorderLine>): ReorderLine => ({
  medicine_id: "m2", name: "Pan 40", manufacturer: "Alkem", pack_label: "strip of 15", pack_size: 15, stock_units: 4,
  reorder_units: 30, suggest_packs: 4, last_supplier_id: null, last_supplier: null, last_rate: null, on_order: 0, ...over,
});

describe("order form lines", () => {
  it("refuse packs that are not a whole number above zero, and a rate that is not rupees", () => {
    for (const packs of ["0", "2.5", "", " ", "-1", "1e2"]) {
      expect(checkLines([line(packs)])).toEqual({ ok: false, message: "Dolo 650: enter how many packs" });
    }
    expect(checkLines([line("2", "12.345")])).toEqual({ ok: false, message: "Dolo 650: rate looks wrong" });
    expect(checkLines([line(" 3 ", ""), { ...line("1", "22.5"), medicine: { ...dolo, id: "m9" } }])).toEqual({
      ok: true,
      lines: [
        { medicine_id: "m1", qty: 3, rate: null },
        { medicine_id: "m9", qty: 1, rate: 2250 },
      ],
    });
  });

  it("keep one line per medicine", () => {
    const once = addLine([], line("1"));
    expect(addLine(once, line("5"))).toBe(once);
  });

  it("come from the reorder list with the suggestion, the last rate and a note", () => {
    expect(lineFromReorder(row({ last_rate: 9550, on_order: 2, suggest_packs: 0 }))).toEqual({
      medicine: { id: "m2", name: "Pan 40", pack_label: "strip of 15", pack_size: 15, pack_unit: "pack" },
      packs: "1",
      rate: "95.5",
      note: "4 in stock, reorder at 30, 2 packs already on order",
    });
    expect(lineFromReorder(row({})).note).toBe("4 in stock, reorder at 30");
    expect([...initialTicks([row({}), row({ medicine_id: "m3", on_order: 1 })])]).toEqual(["m2"]);
  });

  it("come from a saved order with the rate in rupees and a stand-in for a missing medicine", () => {
    const stocked = testMedicine({ pack_size: 15 });
    const d = {
      lines: [
        { id: "l1", position: 1, medicine_id: "m1", name: "Dolo 650", pack_label: "", qty: 10, rate: 0, received: 0 },
        { id: "l2", position: 2, medicine_id: "m7", name: "Gone", pack_label: "box", qty: 2, rate: 12000, received: 0 },
      ],
      medicines: [stocked],
    };
    expect(linesFromDetail(d)).toEqual([
      { medicine: stocked, packs: "10", rate: "" },
      { medicine: { id: "m7", name: "Gone", pack_label: "box", pack_size: 1 }, packs: "2", rate: "120" },
    ]);
  });
});
