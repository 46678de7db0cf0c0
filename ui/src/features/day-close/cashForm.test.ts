import { describe, expect, test } from "vitest";
import { closedToast, differenceOf, formError, noteCountText, notesTotal, rupeesText } from "./cashForm";

describe("the drawer count", () => {
  test("amounts go into the fields as whole rupees or with two decimals", () => {
    expect(rupeesText(50000)).toBe("500");
    expect(rupeesText(50050)).toBe("500.50");
    expect(rupeesText(5)).toBe("0.05");
  });

  test("three ₹500 notes and 2.50 in coins make 1502.50", () => {
    expect(notesTotal({ 500: "3" }, "2.50")).toBe(150250);
    expect(notesTotal({ 500: "1", 10: "2" }, "5,00")).toBe(52000);
    expect(noteCountText("1a2b345678")).toBe("12345");
  });

  test("the difference and the toast name over, short or a match", () => {
    expect(differenceOf(null, 100)).toEqual({ kind: "unknown" });
    expect(differenceOf(1284050, 1284050)).toEqual({ kind: "matches" });
    expect(differenceOf(99000, 100000)).toEqual({ kind: "short", size: 1000 });
    expect(closedToast(0)).toEqual({ text: "Day closed — the drawer matches", tone: "success" });
    expect(closedToast(-1000)).toEqual({ text: "Day closed — short by ₹10.00", tone: "warning" });
  });

  test("the form asks for each amount in turn", () => {
    expect(formError("", "1", "0")).toBe("Enter the opening cash, like 500");
    expect(formError("500", "-5", "0")).toBe("Enter the cash you counted in the drawer");
    expect(formError("500", "500.505", "0")).toBe("Enter the cash you counted in the drawer");
    expect(formError("500", "500.5", "")).toBe("Enter the cash left in the drawer for tomorrow (0 if none)");
    expect(formError("500", "500.50", "0")).toBeNull();
  });
});
