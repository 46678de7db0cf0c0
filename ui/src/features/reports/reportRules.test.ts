import { describe, expect, it } from "vitest";
import type { ReportInfo, ReportResult } from "./calls";
import { cellChars } from "./columnWidths";
import {
  countLine,
  exportFileName,
  formatCell,
  groupReports,
  gstFileName,
  gstPeriodProblem,
  isRealDate,
  paramsProblem,
  printPageSize,
  quickRange,
  rowTarget,
  showSubtitle,
  startingRange,
  tableShape,
  totalCells,
  type ParamsInput,
} from "./reportRules";

const report = (key: string, group: string, needs: ReportInfo["needs"] = [], title = key, description = ""): ReportInfo => ({
  key,
  title,
  group,
  needs,
  description,
});

describe("the report list", () => {
  const catalog = [
    report("x_register", "Registers", ["range"], "Schedule X register"),
    report("custom", "Extras", [], "Custom one"),
    report("stock_value", "Stock", [], "Stock value", "On hand at MRP"),
    report("gstr3b", "GST", ["range"], "GSTR-3B summary"),
    report("other", "Another", [], "Other one"),
    report("sales_by_day", "Sales", ["range"], "Daily sales", "Bills and returns per day"),
    report("margin", "Sales", ["range"], "Margin by medicine"),
  ];

  it("puts the known groups in their order, the others after them as first met, each in catalogue order", () => {
    expect(groupReports(catalog, "").map((g) => [g.group, g.reports.map((r) => r.key)])).toEqual([
      ["Sales", ["sales_by_day", "margin"]],
      ["Stock", ["stock_value"]],
      ["Registers", ["x_register"]],
      ["GST", ["gstr3b"]],
      ["Extras", ["custom"]],
      ["Another", ["other"]],
    ]);
  });

  it.each([
    ["  MRP ", ["stock_value"]],
    ["sales", ["sales_by_day", "margin"]],
    ["registers", ["x_register"]],
    ["nothing like it", []],
  ])("finds %j by title, description or group", (text, keys) => {
    expect(groupReports(catalog, text).flatMap((g) => g.reports.map((r) => r.key))).toEqual(keys);
  });
});

describe("dates", () => {
  it.each([
    ["2024-02-29", true],
    ["2026-02-29", false],
    ["2026-04-31", false],
    ["2026-13-01", false],
    ["2026-00-10", false],
    ["2026-4-01", false],
    [" 2026-04-01", false],
    ["20261-04-01", false],
    ["2026-04-01T00:00", false],
    ["", false],
  ])("%j is a real date: %s", (text, real) => expect(isRealDate(text)).toBe(real));

  it.each([
    ["today", "2027-03-10", "2027-03-10", "2027-03-10"],
    ["yesterday", "2027-03-01", "2027-02-28", "2027-02-28"],
    ["this-month", "2027-03-10", "2027-03-01", "2027-03-10"],
    ["last-month", "2024-03-10", "2024-02-01", "2024-02-29"],
    ["last-month", "2027-01-15", "2026-12-01", "2026-12-31"],
    ["this-fy", "2027-03-10", "2026-04-01", "2027-03-10"],
    ["last-fy", "2027-03-10", "2025-04-01", "2026-03-31"],
    ["this-fy", "2026-04-01", "2026-04-01", "2026-04-01"],
    ["last-fy", "2026-04-01", "2025-04-01", "2026-03-31"],
  ] as const)("%s on %s is %s to %s", (id, today, from, to) => {
    expect(quickRange(id, today)).toEqual({ from, to });
  });

  it.each([
    ["2026-01-05|2026-02-10", { from: "2026-01-05", to: "2026-02-10" }],
    ["2026-02-30|2026-03-01", { from: "2026-05-01", to: "2026-05-20" }],
    ["2026-01-05|", { from: "2026-05-01", to: "2026-05-20" }],
    ["2026-01-05|2026-02-10|2026-03-01", { from: "2026-05-01", to: "2026-05-20" }],
    [null, { from: "2026-05-01", to: "2026-05-20" }],
  ])("starts from the kept period %j only when both ends are dates", (stored, range) => {
    expect(startingRange("2026-05-20", stored)).toEqual(range);
  });
});

describe("what stops a report from running", () => {
  const input = (over: Partial<ParamsInput> = {}): ParamsInput => ({
    range: { from: "2026-04-01", to: "2026-04-30" },
    medicineId: "m1",
    days: "90",
    ...over,
  });
  const ledger = report("stock_ledger", "Stock", ["medicine", "range"]);
  const expiry = report("near_expiry", "Stock", ["days"]);

  it.each([
    [ledger, input(), null],
    [ledger, input({ range: { from: "", to: "2026-04-30" }, medicineId: null }), "Choose the From and To dates."],
    [ledger, input({ range: { from: "2026-02-30", to: "2026-04-30" } }), "Choose the From and To dates."],
    [ledger, input({ range: { from: "2026-05-01", to: "2026-04-30" }, medicineId: null }), "The From date is after the To date."],
    [ledger, input({ medicineId: null }), "Choose a medicine."],
    [expiry, input({ range: { from: "", to: "" }, medicineId: null }), null],
    [expiry, input({ days: "1" }), null],
    [expiry, input({ days: "730" }), null],
    [expiry, input({ days: "731" }), "Enter a number of days from 1 to 730."],
    [expiry, input({ days: "0" }), "Enter a number of days from 1 to 730."],
    [expiry, input({ days: "2.5" }), "Enter a number of days from 1 to 730."],
    [expiry, input({ days: "" }), "Enter a number of days from 1 to 730."],
    [expiry, input({ days: "1e2" }), "Enter a number of days from 1 to 730."],
  ])("%#", (info, given, problem) => expect(paramsProblem(info, given)).toBe(problem));
});

describe("files", () => {
  it.each([
    ["2026-04-01", "2026-06-30", null],
    ["2025-05-01", "2025-07-31", null],
    ["2025-11-01", "2026-01-15", null],
    ["2026-04-01", "2026-07-01", "For the GST JSON, choose one month or one quarter."],
    ["2026-04-02", "2026-04-30", "For the GST JSON, start the period on the 1st of a month."],
  ])("a GST period from %s to %s", (from, to, problem) => expect(gstPeriodProblem(from, to)).toBe(problem));

  it("suggests names from the report and its period", () => {
    expect(gstFileName("gstr1", "2026-06-30")).toBe("GSTR1-2026-06.json");
    expect(gstFileName("gstr3b", "2026-04-15")).toBe("GSTR3B-2026-04.json");
    expect(exportFileName("sales_by_day", { from: "2026-04-01", to: "2026-04-30", medicine_id: null, days: 0 }, "2026-05-02")).toBe(
      "sales_by_day-2026-04-01-2026-04-30.xlsx",
    );
    expect(exportFileName("stock_value", { from: "", to: "", medicine_id: null, days: 0 }, "2026-05-02")).toBe("stock_value-2026-05-02.xlsx");
  });
});

describe("cells", () => {
  it.each([
    ["money", 123456789, "₹12,34,567.89"],
    ["money", -5050, "₹-50.50"],
    ["qty", 1500, "1.5"],
    ["qty", 2000, "2"],
    ["qty", 1234, "1.234"],
    ["qty", -250, "-0.25"],
    ["int", 1234567, "12,34,567"],
    ["pct", 1250, "12.5%"],
    ["pct", 1234, "12.34%"],
    ["date", "2026-04-01", "01 Apr 2026"],
    ["date", "Opening", "Opening"],
    ["date", "2026-02-30", "2026-02-30"],
    ["text", "Dolo 650", "Dolo 650"],
    ["text", 42, "42"],
    ["money", null, ""],
    ["int", "", ""],
    ["money", "—", "—"],
  ] as const)("%s %j reads %j", (kind, cell, text) => expect(formatCell(kind, cell)).toBe(text));

  it("writes out every date of the subtitle", () => {
    expect(showSubtitle("2026-04-01 to 2026-04-30 · 2026-02-30")).toBe("01 Apr 2026 to 30 Apr 2026 · 2026-02-30");
  });

  it.each([
    ["money", 123456789, 13],
    ["money", -5, 6],
    ["int", 1234567, 9],
    ["qty", 1500, 5],
    ["date", "2026-04-01", 11],
    ["text", "Dolo 650", 8],
  ] as const)("sizes %s %j as about %i characters", (kind, cell, chars) => {
    expect(cellChars(kind, cell)).toBe(chars);
    expect(formatCell(kind, cell).length).toBeLessThanOrEqual(chars);
  });
});

describe("the table's shape", () => {
  const col = (key: string, label: string, kind: "text" | "money" = "text", total = false) => ({ key, label, kind, total });
  const result = (over: Partial<ReportResult>): ReportResult => ({
    key: "k",
    title: "",
    subtitle: "",
    columns: [],
    rows: [],
    totals: [],
    note: "",
    link: "",
    ...over,
  });
  const linked = result({
    link: "bill",
    columns: [col("id", ""), col("no", "Bill"), col("amount", "Amount", "money", true), col("style", "")],
    totals: [null, null, 5000, null],
  });

  it("hides the id and style columns, and opens only rows with an id", () => {
    const shape = tableShape(linked);
    expect(shape.visible).toEqual([1, 2]);
    expect(rowTarget(linked, shape, ["b1", "A-1", 5000, ""])).toBe("bill/b1");
    expect(rowTarget(linked, shape, ["", "Opening", 0, "head"])).toBeNull();
    expect(rowTarget(linked, shape, [null, "Total", 0, "total"])).toBeNull();
    expect(rowTarget({ link: "" }, shape, ["b1", "A-1", 5000, ""])).toBeNull();
  });

  it("an id column must have an empty label to be hidden", () => {
    expect(tableShape(result({ columns: [col("id", "Id"), col("name", "Name")] })).visible).toEqual([0, 1]);
  });

  it("writes Total in the first column when it has no total, and nothing when no column is totalled", () => {
    expect(totalCells(linked, tableShape(linked))).toEqual(["Total", "₹50.00"]);
    const untotalled = result({ columns: [col("a", "A"), col("b", "B", "money")], totals: [null, null] });
    expect(totalCells(untotalled, tableShape(untotalled))).toBeNull();
  });

  it("prints more than seven shown columns on a landscape page", () => {
    const wide = (n: number) => result({ columns: [col("id", ""), ...Array.from({ length: n }, (_, i) => col(`c${i}`, `C${i}`)), col("style", "")] });
    expect(printPageSize(tableShape(wide(8)).visible.length)).toBe("A4 landscape");
    expect(printPageSize(tableShape(wide(7)).visible.length)).toBe("A4");
  });

  it("counts rows and tells how to open them", () => {
    expect(countLine(1, false)).toBe("1 row");
    expect(countLine(123456, true)).toBe("1,23,456 rows · click a row, or use ↑/↓ and Enter, to open it");
  });
});
