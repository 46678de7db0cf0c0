import { describe, expect, it, vi } from "vitest";
import {
  addDays,
  daysBetween,
  expiryLevel,
  formatBp,
  formatDate,
  formatDateTime,
  formatExpiry,
  formatIsoDate,
  formatMoney,
  formatQty,
  formatRate,
  formatThousandths,
  formatTime,
  fyStart,
  monthStart,
  packLabel,
  parseExpiry,
  parseRupees,
  plural,
  scheduleBadge,
  todayIst,
} from "./formats";

const table = <I, O>(name: string, fn: (i: I) => O, rows: [I, O][]) =>
  describe(name, () => {
    it.each(rows)("%j → %j", (input, out) => expect(fn(input)).toEqual(out));
  });

it("tests run outside India's time zone", () => {
  expect(Intl.DateTimeFormat().resolvedOptions().timeZone).not.toBe("Asia/Kolkata");
});

table("formatMoney", formatMoney, [
  [12345678, "₹1,23,456.78"],
  [-123400, "₹-1,234.00"],
  [0, "₹0.00"],
  [5, "₹0.05"],
  [-5, "₹-0.05"],
  [100000000000, "₹1,00,00,00,000.00"],
  [null, "—"],
]);

table("parseRupees", parseRupees, [
  ["12.5", 1250],
  ["7", 700],
  [" 10.5 ", 1050],
  ["0.05", 5],
  ["10.50", 1050],
  ["1,000", null],
  ["-5", null],
  ["₹10", null],
  ["10.005", null],
  ["12.", null],
  [".5", null],
  ["", null],
  ["99999999999999999999", null],
]);

table("formatBp", formatBp, [
  [1250, "12.5%"],
  [1800, "18%"],
  [5, "0.05%"],
  [1234, "12.34%"],
  [0, "0%"],
]);
table("formatRate", formatRate, [
  [1200, "12%"],
  [250, "2.5%"],
]);
table("formatThousandths", formatThousandths, [
  [1500, "1.5"],
  [1234, "1.234"],
  [2000, "2"],
  [5, "0.005"],
]);

describe("India dates and times whatever the computer's zone", () => {
  const boundary = Date.UTC(2026, 2, 31, 19, 0); // 00:30 on 1 April in India
  it("formatDateTime", () => {
    expect(formatDateTime(boundary)).toBe("01 Apr 2026, 12:30 am");
    expect(formatDateTime(null)).toBe("—");
  });
  it("formatDate and formatTime", () => {
    expect(formatDate(boundary)).toBe("01 Apr 2026");
    expect(formatTime(boundary)).toBe("12:30 am");
    expect(formatDate(null)).toBe("—");
  });
  it("one form whatever the date patterns of the machine's ICU", async () => {
    // Some ICU builds give en-IN dates as "17-Dec-2026"; the shop's form stays "17 Dec 2026".
    const Real = Intl.DateTimeFormat;
    class Dashed extends Real {
      override format(date?: Date | number) {
        return super.format(date).replace(/^(\d{2}) (\w{3}) (\d{4})/, "$1-$2-$3");
      }
    }
    Intl.DateTimeFormat = Dashed as typeof Intl.DateTimeFormat;
    vi.resetModules();
    try {
      const fresh = await import("./formats");
      const noon = Date.UTC(2026, 11, 17, 6, 30, 9); // 12:00:09 in India
      expect(fresh.formatDate(noon)).toBe("17 Dec 2026");
      expect(fresh.formatDateTime(noon)).toBe("17 Dec 2026, 12:00 pm");
      expect(fresh.formatDateTime(noon, true)).toBe("17 Dec 2026, 12:00:09 pm");
      expect(fresh.formatTime(Date.UTC(2026, 11, 17, 12, 35))).toBe("06:05 pm");
    } finally {
      Intl.DateTimeFormat = Real;
    }
  });
  it("todayIst rolls over at India's midnight", () => {
    expect(todayIst(Date.UTC(2026, 2, 31, 18, 29))).toBe("2026-03-31");
    expect(todayIst(Date.UTC(2026, 2, 31, 18, 30))).toBe("2026-04-01");
  });
});

table("formatIsoDate", formatIsoDate, [
  ["2025-03-05", "05 Mar 2025"],
  ["2025-03", "Mar 2025"],
  ["", "—"],
  ["0000-03-05", "0000-03-05"],
  ["2025-00-05", "2025-00-05"],
  ["2025-13-01", "2025-13-01"],
  ["soon", "soon"],
]);

describe("date arithmetic", () => {
  it.each([
    ["2026-03-31", 1, "2026-04-01"],
    ["2024-03-01", -1, "2024-02-29"],
    ["2026-12-31", 1, "2027-01-01"],
  ])("addDays(%s, %i) = %s", (d, n, out) => expect(addDays(d, n)).toBe(out));
  it.each([
    ["2026-03-31", "2025-04-01"],
    ["2026-04-01", "2026-04-01"],
    ["2026-01-15", "2025-04-01"],
    ["2026-12-31", "2026-04-01"],
  ])("fyStart(%s) = %s", (d, out) => expect(fyStart(d)).toBe(out));
  it("monthStart and daysBetween", () => {
    expect(monthStart("2026-02-17")).toBe("2026-02-01");
    expect(daysBetween("2026-03-01", "2026-03-31")).toBe(30);
    expect(daysBetween("2026-03-31", "2026-03-01")).toBe(-30);
    // across the change to summer time where the tests run
    expect(daysBetween("2026-03-07", "2026-03-09")).toBe(2);
  });
});

table("formatExpiry", formatExpiry, [
  ["2027-03-31", "03/27"],
  ["", "—"],
]);

describe("expiryLevel", () => {
  const today = "2026-06-01";
  it.each([
    ["", "ok"],
    ["2026-05-31", "expired"],
    ["2026-06-01", "soon"],
    ["2026-07-01", "soon"],
    ["2026-07-02", "near"],
    ["2026-08-30", "near"],
    ["2026-08-31", "ok"],
  ])("%s is %s", (exp, level) => expect(expiryLevel(exp, today)).toBe(level));
});

table("parseExpiry", parseExpiry, [
  ["3/27", "2027-03-31"],
  ["12-2026", "2026-12-31"],
  ["2/28", "2028-02-29"],
  ["2/27", "2027-02-28"],
  ["1 / 2030", "2030-01-31"],
  ["04.29", "2029-04-30"],
  ["6 27", "2027-06-30"],
  ["2027-02-30", "2027-02-30"],
  ["13/26", null],
  ["0/26", null],
  ["1/1999", null],
  ["1/2100", null],
  ["1/123", null],
  ["march 27", null],
  ["", null],
]);

describe("quantities", () => {
  const strip = { pack_size: 15, pack_unit: "strip", loose_unit: "tablet" };
  it.each([
    [35, "2 strips + 5 tablets"],
    [30, "2 strips"],
    [5, "5 tablets"],
    [0, "0 strips"],
    [-20, "−1 strip + 5 tablets"],
    [16, "1 strip + 1 tablet"],
  ])("formatQty(%i) of strips of 15", (u, out) => expect(formatQty(u, strip)).toBe(out));
  it("formatQty without packs", () => {
    expect(formatQty(7, { pack_size: 0 })).toBe("7 units");
    expect(formatQty(1, { pack_size: 1 })).toBe("1 unit");
    expect(formatQty(3, { pack_size: 1, pack_unit: "bottle" })).toBe("3 bottles");
    expect(formatQty(12, { pack_size: 10 })).toBe("1 pack + 2 units");
  });
  it("packLabel", () => {
    expect(packLabel(strip)).toBe("Strip of 15 tablets");
    expect(packLabel({ pack_size: 10 })).toBe("Pack of 10");
    expect(packLabel({ pack_size: 1, pack_label: "100 ml bottle", pack_unit: "bottle" })).toBe("100 ml bottle");
    expect(packLabel({ pack_size: 1, pack_unit: "bottle" })).toBe("Bottle");
    expect(packLabel({ pack_size: 0 })).toBe("Pack");
  });
  it("plural", () => {
    expect(plural(1, "strip")).toBe("strip");
    expect(plural(2, "strip")).toBe("strips");
    expect(plural(2, "ml")).toBe("mls");
    expect(plural(2, "pieces")).toBe("pieces");
    expect(plural(2, "")).toBe("");
  });
  it("scheduleBadge", () => {
    expect(scheduleBadge("none")).toBeNull();
    expect(scheduleBadge("h1")).toBe("H1");
  });
});
