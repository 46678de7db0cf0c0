import { describe, expect, it } from "vitest";
import { filterOfRoute, saltAndMaker, stockTone } from "./inventory";

describe("inventory helpers", () => {
  it("reads the route's filter, anything unknown as all", () => {
    expect(filterOfRoute("low")).toBe("low");
    expect(filterOfRoute("inactive")).toBe("inactive");
    expect(filterOfRoute("soon")).toBe("all");
    expect(filterOfRoute(undefined)).toBe("all");
  });

  it("tints out of stock before low stock, low only for an active medicine with a level", () => {
    const cases: [stock: number, reorder: number, active: boolean, tone: string][] = [
      [0, 10, true, "out"],
      [0, 0, false, "out"],
      [10, 10, true, "low"],
      [11, 10, true, "plain"],
      [5, 10, false, "plain"],
      [5, 0, true, "plain"],
    ];
    for (const [stock_units, reorder_units, active, tone] of cases) {
      expect(stockTone({ stock_units, reorder_units, active }), `${stock_units}/${reorder_units}/${active}`).toBe(tone);
    }
    expect(stockTone({ stock_units: 5, reorder_units: 10, active: false }, false)).toBe("low");
  });

  it("joins composition and maker, leaving out blanks", () => {
    expect(saltAndMaker({ salt: "Paracetamol 650mg", manufacturer: "Micro Labs" })).toBe("Paracetamol 650mg · Micro Labs");
    expect(saltAndMaker({ salt: "", manufacturer: "Cipla" })).toBe("Cipla");
    expect(saltAndMaker({ salt: " ", manufacturer: "" })).toBe("");
  });
});
