import { describe, expect, it } from "vitest";
import { testMedicine } from "../../test/medicine";
import { billLabel, changeDue, walkInText, withWalkIn, upiPart, withRepeated, newBill, parseDiscount, parseQty, paymentsToPost, qtyText, readBill, scannedRow, splitBalance, type CounterMedicine } from "./bill";

const strip: CounterMedicine = { id: "m1", name: "Dolo 650", schedule: "none", pack_size: 10, pack_unit: "strip", loose_unit: "tablet", sell_loose: true, rack: "A1", stock_units: 100 };
const whole = { ...strip, sell_loose: false };

describe("quantity text", () => {
  it.each([
    ["2+5", strip, 25],
    ["+5", strip, 5],
    [" 3 + 2 ", strip, 32],
    ["2", strip, 20],
    ["2+5", whole, null],
    ["+5", whole, null],
    ["0", strip, null],
    ["0+0", strip, null],
    ["123456", strip, null],
    ["1.5", strip, null],
    ["", strip, null],
  ] as const)("%s reads as %s", (text, m, units) => {
    expect(parseQty(text, m)).toBe(units);
  });
  it("writes packs and loose units back", () => {
    expect(qtyText(25, strip)).toBe("2+5");
    expect(qtyText(20, strip)).toBe("2");
  });
});

it.each([
  ["100", 10000],
  ["12.5", 1250],
  ["", 0],
  ["100.5", null],
  ["-1", null],
  ["abc", null],
] as const)("discount %s is %s bp", (text, bp) => {
  expect(parseDiscount(text)).toBe(bp);
});

describe("payments", () => {
  it("a split more than the bill leaves a negative balance and posts its rows", () => {
    const bill = { ...newBill(), split: [{ mode: "cash" as const, amount: "300" }, { mode: "upi" as const, amount: "200" }] };
    expect(splitBalance(bill, 45000)).toBe(-5000);
    expect(paymentsToPost(bill, 45000).map((p) => p.amount)).toEqual([30000, 20000]);
  });
  it("the UPI QR asks for the first UPI row of a split, or the whole bill paid by UPI", () => {
    const split = { ...newBill(), split: [{ mode: "cash" as const, amount: "100" }, { mode: "upi" as const, amount: "235.5" }, { mode: "upi" as const, amount: "9" }] };
    expect(upiPart(split, 44450)).toBe(23550);
    expect(upiPart({ ...split, split: [{ mode: "upi" as const, amount: "2x" }] }, 44450)).toBe(0);
    expect(upiPart({ ...newBill(), mode: "upi" }, 44450)).toBe(44450);
    expect(upiPart(newBill(), 44450)).toBe(0);
  });
  it("one mode pays the whole total; change only when the received text reads", () => {
    const bill = newBill();
    expect(paymentsToPost(bill, 43200)).toEqual([{ mode: "cash", amount: 43200, reference: "" }]);
    expect(changeDue(bill, 43200, "500")).toBe(6800);
    expect(changeDue(bill, 43200, "400")).toBe(-3200);
    expect(changeDue(bill, 43200, "4x")).toBeNull();
  });
});

it("labels a held bill by customer, patient, first medicine, or as new", () => {
  const bill = newBill();
  expect(billLabel(bill)).toBe("New bill");
  bill.lines = [1, 2, 3].map((n) => ({ key: `${n}`, medicine: strip, units: 10, batch_id: null, discount_bp: 0 }));
  expect(billLabel(bill)).toBe("Dolo 650 +2");
  bill.party.patient_name = "Meera";
  expect(billLabel(bill)).toBe("Meera");
  expect(readBill(JSON.stringify(bill))?.lines.length).toBe(3);
  expect(readBill("{}")).toBeNull();
});

it("a scanned barcode takes the first row only when that row carries it", () => {
  const rows = [{ barcode: "8901000111" }, { barcode: "8901000222" }];
  expect(scannedRow("8901000111", rows)).toBe(rows[0]);
  expect(scannedRow("8901000222", rows)).toBeNull();
  expect(scannedRow("dolo", rows)).toBe(rows[0]);
  expect(scannedRow("dolo", [])).toBeNull();
});

it("repeating a bill appends only the medicines not on the bill, on automatic batches", () => {
  const dolo = testMedicine({ id: "m1", pack_size: 10, rack: "A1", stock_units: 100 });
  const syrup = testMedicine({ id: "m2", name: "Benadryl", pack_size: 1, sell_loose: false });
  const bill = { ...newBill(), lines: [{ key: "k1", medicine: dolo, units: 5, batch_id: "b7", discount_bp: 500 }] };
  const { bill: next, added } = withRepeated(bill, { bill_no: "PH/2627/000004", bill_date: "2026-12-01", skipped: [], lines: [{ medicine: dolo, units: 20 }, { medicine: syrup, units: 2 }] }, () => "k2");
  expect(added).toBe(1);
  expect(next.lines).toEqual([bill.lines[0], { key: "k2", medicine: syrup, units: 2, batch_id: null, discount_bp: 0 }]);
});

describe("walk-in from the customer field", () => {
  const order = { ...newBill(), party: { ...newBill().party, customer_name: "Gopal Menon", customer_phone: "90000 12345" } };
  it("shows an order's name, keeps the bill when the text is unchanged, and reads digits as a phone", () => {
    expect(walkInText(order)).toBe("Gopal Menon");
    expect(withWalkIn(order, " Gopal Menon ")).toBe(order);
    expect(withWalkIn(order, "98470").party).toMatchObject({ customer_id: null, customer_name: "", customer_phone: "98470" });
    expect(withWalkIn(newBill(), "Anil").party).toMatchObject({ customer_name: "Anil", customer_phone: "" });
  });
});
