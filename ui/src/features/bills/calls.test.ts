import { expect, it } from "vitest";
import { periodRange } from "./calls";

it.each([
  ["today", { from: "2026-03-01", to: "" }],
  ["yesterday", { from: "2026-02-28", to: "2026-02-28" }],
  ["7", { from: "2026-02-23", to: "" }],
  ["30", { from: "2026-01-31", to: "" }],
  ["all", { from: "", to: "" }],
] as const)("the period %s sends %o", (period, range) => {
  expect(periodRange(period, "2026-03-01")).toEqual(range);
});
