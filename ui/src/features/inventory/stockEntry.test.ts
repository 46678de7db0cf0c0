import { describe, expect, it } from "vitest";
import { expiryHint, expiryText, longDate, looseMessage, rupeeText, unitsOf } from "./stockEntry";
import { packSizeOf, reorderText, reorderUnits } from "./medicineForm";

const strip = { pack_size: 10, pack_unit: "strip", loose_unit: "tablet" };
const bottle = { pack_size: 1, pack_unit: "bottle", loose_unit: "" };

describe("pack and loose quantities", () => {
  it("reads packs and loose units, or nothing", () => {
    const cases: [packs: string, loose: string, units: number | null][] = [
      ["", "", 0],
      ["0", "0", 0],
      ["0", "5", 5],
      ["2", "3", 23],
      ["2", "10", null],
      ["-1", "", null],
      ["1.5", "", null],
      ["x", "", null],
    ];
    for (const [packs, loose, units] of cases) expect(unitsOf(packs, loose, strip), `${packs}+${loose}`).toBe(units);
    expect(unitsOf("3", "7", bottle)).toBe(3);
  });

  it("names the loose unit, the size and the pack when the loose reach a pack", () => {
    expect(looseMessage("10", strip)).toBe("Loose tablet must be under 10 (10 make a strip)");
    expect(looseMessage("9", strip)).toBeNull();
    expect(looseMessage("12", { ...strip, loose_unit: "" })).toBe("Loose units must be under 10 (10 make a strip)");
  });
});

describe("expiry entry", () => {
  const today = "2027-06-15";
  it("hints from the typed text and today", () => {
    expect(expiryHint("", today)).toEqual({ text: "As on the pack: MM/YY", tone: "plain" });
    expect(expiryHint("13/27", today)).toEqual({ text: "Use MM/YY, e.g. 08/27", tone: "error" });
    expect(expiryHint("05/27", today)).toEqual({ text: "Already expired (31 May 2027) — it can't be sold", tone: "expired" });
    expect(expiryHint("08/27", today)).toEqual({ text: "Usable till 31 Aug 2027 — only 77 days left", tone: "near" });
    expect(expiryHint("08-2028", today)).toEqual({ text: "Usable till 31 Aug 2028", tone: "plain" });
  });
  it("writes stored dates and amounts back as typed", () => {
    expect(expiryText("2027-08-31")).toBe("08/27");
    expect(longDate("2027-02-10")).toBe("10 Feb 2027");
    expect(rupeeText(3250)).toBe("32.50");
    expect(rupeeText(null)).toBe("");
  });
});

describe("medicine form numbers", () => {
  it("keeps a whole pack size of at least 1", () => {
    for (const [typed, size] of [["0", 1], ["-3", 1], ["abc", 1], ["12.7", 12], ["15", 15]] as const) {
      expect(packSizeOf(typed), typed).toBe(size);
    }
  });
  it("converts the reorder level between packs and units", () => {
    expect(reorderUnits("1.5", 10)).toBe(15);
    expect(reorderUnits("0.04", 10)).toBe(0);
    expect(reorderUnits("2", 15)).toBe(30);
    expect(reorderUnits("", 10)).toBe(0);
    expect(reorderUnits("-1", 10)).toBe(-1);
    expect(reorderUnits("two", 10)).toBe(-1);
    expect(reorderText(25, 10)).toBe("2.5");
    expect(reorderText(20, 10)).toBe("2");
    expect(reorderText(0, 10)).toBe("");
  });
});
