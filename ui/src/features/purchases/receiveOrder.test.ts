import { describe, expect, it } from "vitest";
import { testMedicine } from "../../test/medicine";
import { rowsToReceive } from "./receiveOrder";

describe("receiving an order", () => {
  it("fills a row per line still to come, at the order's rate, and skips lines without a record", () => {
    const medicine = testMedicine({ pack_size: 10, mrp: 3400 });
    const d = {
      lines: [
        { id: "l1", position: 1, medicine_id: "m1", name: "Dolo 650", pack_label: "", qty: 6, rate: 2250, received: 4 },
        { id: "l2", position: 2, medicine_id: "m2", name: "Gone", pack_label: "", qty: 2, rate: 0, received: 0 },
        { id: "l3", position: 3, medicine_id: "m1", name: "Dolo 650", pack_label: "", qty: 3, rate: 0, received: 3 },
      ],
      medicines: [medicine],
    };
    const rows = rowsToReceive(d, () => "k");
    expect(rows.map((r) => [r.medicine.id, r.qty, r.rate, r.mrp])).toEqual([["m1", "2", "22.5", "34"]]);
  });
});
