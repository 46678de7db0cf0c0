import { expect, it } from "vitest";
import { dayLine, doctorLine, periodRange, type DayTotals } from "./calls";

it.each([
  ["today", { from: "2026-03-01", to: "" }],
  ["yesterday", { from: "2026-02-28", to: "2026-02-28" }],
  ["7", { from: "2026-02-23", to: "" }],
  ["30", { from: "2026-01-31", to: "" }],
  ["all", { from: "", to: "" }],
] as const)("the period %s sends %o", (period, range) => {
  expect(periodRange(period, "2026-03-01")).toEqual(range);
});

it("the day's line names returns and collections only when there were some", () => {
  const day: DayTotals = { bills: 3, total: 150000, cash: 100000, upi: 30000, card: 0, credit: 20000, returns: 0, refunded: 0, refunded_cash: 0,
    returned_to_khata: 0, collected: 0, collected_cash: 0, paid_out_cash: 0, cash_net: 100000 };
  expect(dayLine(day)).toBe("Today: 3 bills · ₹1,500.00 (cash ₹1,000.00 · UPI ₹300.00 · card ₹0.00 · khata ₹200.00) · cash in drawer ₹1,000.00");
  expect(dayLine({ ...day, returns: 2, refunded: 4500, collected: 5000, cash_net: 100500 })).toBe(
    "Today: 3 bills · ₹1,500.00 (cash ₹1,000.00 · UPI ₹300.00 · card ₹0.00 · khata ₹200.00) · 2 returns, ₹45.00 handed back · khata collected ₹50.00 · cash in drawer ₹1,005.00",
  );
});

it.each([
  ["Suresh Rao", "Dr Suresh Rao"],
  ["Dr Suresh Rao", "Dr Suresh Rao"],
  ["dr. Suresh Rao", "dr. Suresh Rao"],
  ["Dr.Rao", "Dr.Rao"],
  ["Drupad Shah", "Dr Drupad Shah"],
] as const)("the doctor %s is shown as %s", (name, shown) => {
  expect(doctorLine(name)).toBe(shown);
});
