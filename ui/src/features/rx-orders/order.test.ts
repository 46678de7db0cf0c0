import { describe, expect, it } from "vitest";
import { testMedicine } from "../../test/medicine";
import type { RxBillStart, RxOrderLine } from "./calls";
import { emptyForm, formLine, formProblem, lastTenDigits, lineUnits, orderBill, scanLine, type FormLine } from "./order";

const strip = { id: "m1", name: "Crocin", pack_size: 10, pack_unit: "strip", loose_unit: "tablet" };
const bottle = { id: "m2", name: "Benadryl", pack_size: 1, pack_unit: "bottle", loose_unit: "" };
const fline = (packs: string, loose = "", medicine = strip): FormLine => ({ medicine, packs, loose, note: "" });

function line(id: string, barcode: string, packed = false): RxOrderLine {
  return { id, position: 1, medicine_id: "m", name: `Med ${id}`, units: 10, packed, note: "", pack_size: 10, pack_unit: "strip", loose_unit: "tablet", barcode, rack: "", stock_units: 0 };
}

describe("order form", () => {
  it("counts packs and loose units, refusing what is not up to five digits", () => {
    expect(lineUnits(fline("1"))).toBe(10);
    expect(lineUnits(fline("1", "5"))).toBe(15);
    expect(lineUnits(fline("", "5"))).toBe(5);
    expect(lineUnits(fline("2", "", bottle))).toBe(2);
    expect(lineUnits(fline("0", ""))).toBeNull();
    expect(lineUnits(fline("123456"))).toBeNull();
    expect(lineUnits(fline("1.5"))).toBeNull();
  });

  it("splits an order's units into packs and loose for editing", () => {
    expect(formLine({ medicine_id: "m1", name: "Crocin", units: 15, note: "", pack_size: 10, pack_unit: "strip", loose_unit: "tablet" })).toMatchObject({ packs: "1", loose: "5" });
    expect(formLine({ medicine_id: "m1", name: "Crocin", units: 20, note: "", pack_size: 10, pack_unit: "strip", loose_unit: "tablet" })).toMatchObject({ packs: "2", loose: "" });
  });

  it("names the first problem", () => {
    const form = emptyForm();
    expect(formProblem(form)).toBe("Add the customer's name or phone");
    form.customer_phone = "98470";
    expect(formProblem(form)).toBe("Add the medicines");
    form.lines = [fline("1"), fline("0", "", bottle)];
    expect(formProblem(form)).toBe("Check the quantity of Benadryl");
    form.lines = [fline("1")];
    form.delivery = "home";
    expect(formProblem(form)).toBe("Add the address for home delivery");
    form.address = "Temple Road";
    expect(formProblem(form)).toBeNull();
  });

  it("takes the last ten digits of a phone once there are ten", () => {
    expect(lastTenDigits("98470 1234")).toBeNull();
    expect(lastTenDigits("+91 98470 12345")).toBe("9847012345");
  });
});

describe("packing scan", () => {
  it("ticks the first unpacked line with the barcode, then says it is ticked", () => {
    const lines = [line("a", "8901", true), line("b", "8901"), line("c", "7700")];
    expect(scanLine(lines, " 8901 ")).toEqual({ tick: lines[1] });
    const all = [line("a", "8901", true), line("b", "8901", true)];
    expect(scanLine(all, "8901")).toEqual({ already: "Med a" });
    expect(scanLine(lines, "5555")).toEqual({ missing: "5555" });
    expect(scanLine([line("d", "")], "")).toEqual({ missing: "" });
  });
});

describe("billing an order", () => {
  it("makes a counter bill under the order's bill request id", () => {
    const start: RxBillStart = {
      bill_request_id: "req-1",
      party: { customer_id: null, customer_name: "Meena", customer_phone: "", customer_address: "", customer_gstin: "", customer_state: "", patient_name: "", patient_address: "", prescriber_id: null, prescriber_name: "", prescriber_reg: "", rx_note: "Order PHRX/2627/000001" },
      lines: [{ medicine: testMedicine({ ...strip, stock_units: 50 }), units: 15 }],
      skipped: [],
    };
    const bill = orderBill(start, 5);
    expect(bill.request_id).toBe("req-1");
    expect(bill.party.rx_note).toBe("Order PHRX/2627/000001");
    expect(bill.lines).toHaveLength(1);
    expect(bill.lines[0]).toMatchObject({ units: 15, batch_id: null, discount_bp: 0 });
    expect(bill.started_at).toBe(5);
  });
});
