import { describe, expect, test } from "vitest";
import type { ReturnableSaleLine } from "./calls";
import { entryState, everythingLeft, leftOf, restocksByDefault, returnLines, stepOf } from "./returnForm";

const line = (over: Partial<ReturnableSaleLine> = {}): ReturnableSaleLine => ({
  name: "Dolo 650",
  batch_no: "B1",
  expiry: "2099-12-31",
  units: 20,
  returned_units: 5,
  pack_size: 10,
  pack_unit: "strip",
  loose_unit: "tablet",
  ...over,
});

describe("the return entries", () => {
  test("two strips of ten with five tablets back leave fifteen", () => {
    expect(leftOf(line())).toBe(15);
  });

  test("only whole numbers up to what is left are sound", () => {
    const cases: [string, string][] = [
      ["", "empty"],
      ["0", "zero"],
      ["15", "ok"],
      [" 3 ", "ok"],
      ["16", "invalid"],
      ["2.5", "invalid"],
      ["-1", "invalid"],
      ["1e1", "invalid"],
    ];
    for (const [text, state] of cases) expect(entryState(text, 15), text).toBe(state);
  });

  test("zeros send nothing, and one unsound entry holds the whole return", () => {
    const lines = [line(), line({ name: "Crocin", returned_units: 0 })];
    expect(returnLines(lines, { 0: { units: "0", restock: true } })).toEqual({ lines: [], invalid: false });
    expect(returnLines(lines, { 1: { units: "4", restock: false }, 0: { units: "2", restock: true } })).toEqual({
      lines: [
        { line: 0, units: 2, restock: true },
        { line: 1, units: 4, restock: false },
      ],
      invalid: false,
    });
    expect(returnLines(lines, { 0: { units: "2.5", restock: true }, 1: { units: "4", restock: true } }).invalid).toBe(true);
  });

  test("an expired batch starts off the shelf, and everything left fills every open line", () => {
    expect(restocksByDefault(line({ expiry: "2026-01-31" }), "2026-02-01")).toBe(false);
    expect(restocksByDefault(line({ expiry: "2026-02-01" }), "2026-02-01")).toBe(true);
    const lines = [line({ returned_units: 20 }), line({ expiry: "2020-01-31" })];
    expect(everythingLeft(lines, "2026-02-01")).toEqual({ 1: { units: "15", restock: false } });
  });
  test("a line sold in whole packs only is counted in packs and sent as their units", () => {
    const syrup = line({ name: "Cough syrup", units: 300, returned_units: 0, pack_size: 150, pack_unit: "bottle", loose_unit: "ml" });
    const lines = [syrup, line()];
    expect(stepOf(syrup, true)).toBe(150);
    expect(stepOf(syrup, false)).toBe(1);
    expect(stepOf(line({ units: 20, returned_units: 5 }), true)).toBe(1);
    expect(returnLines(lines, { 0: { units: "1", restock: true }, 1: { units: "1", restock: true } }, [0])).toEqual({
      lines: [
        { line: 0, units: 150, restock: true },
        { line: 1, units: 1, restock: true },
      ],
      invalid: false,
    });
    expect(returnLines(lines, { 0: { units: "3", restock: true } }, [0]).invalid).toBe(true);
    expect(everythingLeft(lines, "2026-02-01", [0])[0]).toEqual({ units: "2", restock: true });
  });
});
