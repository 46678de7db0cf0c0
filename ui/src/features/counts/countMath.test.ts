import { describe, expect, it } from "vitest";
import { differenceValue, enteredUnits, fieldOk, splitUnits } from "./countMath";

describe("count entry", () => {
  it("takes up to six digits per field and needs one filled", () => {
    expect(fieldOk(" 123456 ")).toBe(true);
    expect(fieldOk("1234567")).toBe(false);
    expect(fieldOk("1a")).toBe(false);
    expect(enteredUnits("", "", 10)).toBeNull();
    expect(enteredUnits("0", "0", 10)).toBe(0);
    expect(enteredUnits("2", "5", 10)).toBe(25);
    expect(enteredUnits("3", "", 1)).toBe(3);
    expect(enteredUnits("1234567", "", 10)).toBeNull();
  });

  it("opens a recount as whole packs and loose units", () => {
    expect(splitUnits(25, 10)).toEqual({ packs: "2", loose: "5" });
    expect(splitUnits(7, 1)).toEqual({ packs: "7", loose: "" });
  });

  it("values a difference per pack, rounded to the paisa, below zero when short", () => {
    expect(differenceValue(-3, 3500, 10)).toBe(-1050);
    expect(differenceValue(-3, 4550, 10)).toBe(-1365);
    expect(differenceValue(5, 1001, 3)).toBe(1668);
    expect(differenceValue(1, 5, 2)).toBe(3);
  });
});
