import { describe, expect, it } from "vitest";
import { canRemind, overLimit, periodFrom, relativeDay } from "./format";

const ist = (text: string) => Date.parse(`${text}+05:30`);

describe("customer formats", () => {
  it("counts India calendar days, not 24-hour spans", () => {
    const now = ist("2026-03-15T00:30:00");
    expect(relativeDay(ist("2026-03-15T00:10:00"), now)).toBe("today");
    expect(relativeDay(ist("2026-03-14T23:50:00"), now)).toBe("yesterday");
    expect(relativeDay(ist("2026-03-12T01:00:00"), now)).toBe("3 days ago");
    expect(relativeDay(ist("2026-03-16T09:00:00"), now)).toBe("today");
    expect(relativeDay(null, now)).toBe("—");
  });

  it("starts each period where the statement asks for it", () => {
    expect(periodFrom("30", "2026-03-15")).toBe("2026-02-14");
    expect(periodFrom("90", "2026-03-15")).toBe("2025-12-16");
    expect(periodFrom("fy", "2026-03-15")).toBe("2025-04-01");
    expect(periodFrom("fy", "2026-04-01")).toBe("2026-04-01");
    expect(periodFrom("all", "2026-03-15")).toBe("");
  });

  it("marks over limit and who can be reminded", () => {
    expect(overLimit({ balance: 500_050, credit_limit: 500_000 })).toBe(true);
    expect(overLimit({ balance: 500_000, credit_limit: 500_000 })).toBe(false);
    expect(overLimit({ balance: 900_000, credit_limit: 0 })).toBe(false);
    expect(canRemind({ balance: 1, phone: "9876543210" })).toBe(true);
    expect(canRemind({ balance: 1, phone: "987654321" })).toBe(false);
    expect(canRemind({ balance: 0, phone: "9876543210" })).toBe(false);
  });
});
