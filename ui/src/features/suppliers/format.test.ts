import { describe, expect, it } from "vitest";
import { balanceWords, paidToast, readCreditDays, readOpeningDue } from "./format";

describe("supplier form checks", () => {
  it("takes credit days from 0 to 365, blank as 0", () => {
    for (const [typed, days] of [["", 0], ["0", 0], ["365", 365], [" 30 ", 30]] as const) {
      expect(readCreditDays(typed)).toEqual({ ok: true, value: days });
    }
    for (const typed of ["366", "-1", "7.5", "ten"]) {
      expect(readCreditDays(typed)).toEqual({ ok: false, message: "Credit days must be a whole number from 0 to 365" });
    }
  });

  it("reads the opening due in rupees", () => {
    expect(readOpeningDue("")).toEqual({ ok: true, value: null });
    expect(readOpeningDue("4999.50")).toEqual({ ok: true, value: 499950 });
    expect(readOpeningDue("4999.505").ok).toBe(false);
  });
});

describe("balance words", () => {
  it("shows nothing owed, owed and advance", () => {
    expect(balanceWords(0)).toBe("—");
    expect(balanceWords(150000)).toBe("₹1,500.00");
    expect(balanceWords(-5000)).toBe("₹50.00 adv");
  });

  it("says what is left after a payment", () => {
    expect(paidToast(100000, "PHPV/2526/000001", 5000)).toBe("Paid ₹1,000.00 · voucher PHPV/2526/000001 · still owe ₹50.00");
    expect(paidToast(100000, "V", -5000)).toBe("Paid ₹1,000.00 · voucher V · ₹50.00 advance");
    expect(paidToast(100000, "V", 0)).toBe("Paid ₹1,000.00 · voucher V · all clear");
  });
});
