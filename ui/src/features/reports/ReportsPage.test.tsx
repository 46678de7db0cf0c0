import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { renderScreen } from "../../test/screen";
import { fakeCore, Refusal, type Args } from "../../test/fakeCore";
import { testMedicine } from "../../test/medicine";
import { sampleSettings } from "../../test/settings";
import { type Permission, PERMISSIONS } from "../session";
import type { ReportInfo, ReportResult } from "./calls";
import ReportsPage from "./ReportsPage";

const core = fakeCore.commands;
const called = fakeCore.called;
const byId = (id: string) => document.getElementById(id) as HTMLInputElement;
const type = (id: string, value: string) => fireEvent.change(byId(id), { target: { value } });
const toasts = () => Array.from(document.querySelectorAll("[data-toast]")).map((t) => `${t.getAttribute("data-toast")}: ${t.textContent}`);

const info = (key: string, group: string, needs: ReportInfo["needs"], title = key): ReportInfo => ({ key, title, group, needs, description: `About ${title}` });
const CATALOG = [
  info("sales_by_day", "Sales", ["range"], "Daily sales"),
  info("stock_value", "Stock", [], "Stock value"),
  info("near_expiry", "Stock", ["days"], "Near expiry"),
  info("stock_ledger", "Stock", ["medicine", "range"], "Medicine stock ledger"),
  info("gstr1_b2cs", "GST", ["range"], "GSTR-1 · B2C small"),
];

const col = (key: string, label: string, kind: ReportResult["columns"][number]["kind"] = "text", total = false) => ({ key, label, kind, total });
function answer(key: string, over: Partial<ReportResult> = {}): ReportResult {
  return {
    key,
    title: key,
    subtitle: "2026-04-01 to 2026-04-30",
    columns: [col("date", "Date", "date"), col("bills", "Bills", "int", true), col("net", "Net sales", "money", true)],
    rows: [
      ["2026-04-02", 2, 12800],
      ["2026-04-03", 1, -500],
    ],
    totals: [null, 3, 12300],
    note: "",
    link: "",
    ...over,
  };
}

// For the steps that draw a big table or go through the print root, on a busy machine.
const SLOW = { timeout: 5000 };
const mount = (permissions: readonly Permission[] = PERMISSIONS) => renderScreen(<ReportsPage />, permissions);
const tableText = () => byId("report-table")?.textContent ?? "";

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  core.report_catalog = () => CATALOG;
  core.get_settings = () => ({ ...sampleSettings(), gst_mode: "regular", gstin: "32ABCDE1234F1Z5" });
  core.run_report = ({ key }) => answer(key as string);
  document.body.insertAdjacentHTML("beforeend", "<div id='print-root'></div>");
});
afterEach(() => {
  cleanup();
  document.getElementById("print-root")?.remove();
  vi.useRealTimers();
});

describe("the list of reports", () => {
  it("shows only what the core lists, opens the first when the remembered one is gone, and runs it at once", async () => {
    localStorage.setItem("rv.reports.last", "margin");
    core.report_catalog = () => CATALOG.filter((r) => r.group === "Stock");
    mount(["stock_adjust"]);
    await waitFor(() => expect(byId("report-title").textContent).toBe("Stock value"));
    expect(Array.from(document.querySelectorAll("[data-group]")).map((g) => g.getAttribute("data-group"))).toEqual(["Stock"]);
    await waitFor(() => expect(tableText()).toContain("₹128.00"));
    expect(called("run_report")).toEqual([{ token: "a".repeat(64), key: "stock_value", params: { from: "", to: "", medicine_id: null, days: 0 } }]);
    expect(document.getElementById("report-params")).toBeNull();
  });

  it("tells a role without report access that the screen is closed, and asks the core nothing", async () => {
    mount(["sales_write", "customers_read"]);
    expect(screen.getByText("Reports are not open to your role")).toBeTruthy();
    expect(fakeCore.calls).toEqual([]);
  });

  it("finds a report, opens the first match with Enter and remembers it", async () => {
    mount();
    await waitFor(() => expect(byId("report-title").textContent).toBe("Daily sales"));
    type("report-search", "expiry");
    fireEvent.keyDown(byId("report-search"), { key: "Enter" });
    expect(byId("report-title").textContent).toBe("Near expiry");
    expect(localStorage.getItem("rv.reports.last")).toBe("near_expiry");
    type("report-search", "zzz");
    expect(byId("report-no-match").textContent).toBe("No report matches “zzz”.");
  });

  it("gives every element of the screen its own id, the GST summary's entry and its JSON button included", async () => {
    localStorage.setItem("rv.reports.last", "gstr3b");
    core.report_catalog = () => [...CATALOG, info("gstr3b", "GST", ["range"], "GSTR-3B summary"), info("table", "Stock", [], "Table")];
    mount();
    await waitFor(() => expect(byId("report-gstr1").disabled).toBe(false));
    const ids = Array.from(document.querySelectorAll("[id]"), (e) => e.id);
    expect(ids.filter((id, i) => ids.indexOf(id) !== i)).toEqual([]);
  });

  it("shows the catalogue's failure alone", async () => {
    core.report_catalog = () => {
      throw new Refusal("internal", "The database is busy");
    };
    mount();
    await waitFor(() => expect(byId("report-catalog-error").textContent).toContain("The database is busy"));
    expect(document.getElementById("report-search")).toBeNull();
  });
});

describe("parameters", () => {
  it("gives the financial years from the India date and keeps the period for the session", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2027-03-10T06:00:00Z"));
    mount();
    await waitFor(() => expect(byId("report-from").value).toBe("2027-03-01"));
    expect(byId("range-this-month").getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(byId("range-this-fy"));
    expect([byId("report-from").value, byId("report-to").value]).toEqual(["2026-04-01", "2027-03-10"]);
    fireEvent.click(byId("range-last-fy"));
    expect([byId("report-from").value, byId("report-to").value]).toEqual(["2025-04-01", "2026-03-31"]);
    expect(sessionStorage.getItem("rv.reports.range")).toBe("2025-04-01|2026-03-31");
    await waitFor(() => expect(called("run_report").at(-1)!.params).toEqual({ from: "2025-04-01", to: "2026-03-31", medicine_id: null, days: 0 }));
  });

  it("runs nothing while the days or the dates are wrong, and says what is wrong", async () => {
    localStorage.setItem("rv.reports.last", "near_expiry");
    mount();
    await waitFor(() => expect(called("run_report")).toHaveLength(1));
    expect(called("run_report")[0]!.params).toEqual({ from: "", to: "", medicine_id: null, days: 90 });
    for (const days of ["731", "2.5", "0"]) {
      type("report-days", days);
      expect(byId("report-problem").textContent).toBe("Enter a number of days from 1 to 730.");
      expect(byId("report-run").disabled).toBe(true);
      expect(screen.getByText("Fill in the details above")).toBeTruthy();
    }
    fireEvent.click(byId("report-entry-sales_by_day"));
    await waitFor(() => expect(called("run_report")).toHaveLength(2));
    type("report-to", "2020-05-01");
    expect(byId("report-problem").textContent).toBe("The From date is after the To date.");
    type("report-to", "");
    expect(byId("report-problem").textContent).toBe("Choose the From and To dates.");
    // Put right, the report runs at once, and that is the first run since the wrong ones.
    type("report-from", "2020-04-01");
    type("report-to", "2020-05-01");
    await waitFor(() => expect(called("run_report")).toHaveLength(3));
    expect(called("run_report")[2]!.params).toEqual({ from: "2020-04-01", to: "2020-05-01", medicine_id: null, days: 0 });
  });

  it("picks a medicine by typing, and only then runs the ledger", async () => {
    localStorage.setItem("rv.reports.last", "stock_ledger");
    core.list_medicines = ({ query }) => {
      const rows = query.q === "dolo" ? [testMedicine({ pack_label: "strip of 15" })] : [];
      return { rows, total: rows.length };
    };
    mount();
    await waitFor(() => expect(byId("report-problem").textContent).toBe("Choose a medicine."));
    fireEvent.focus(byId("report-medicine"));
    expect(byId("report-medicine-status").textContent).toBe("Nothing to pick yet");
    type("report-medicine", "dolx");
    expect(byId("report-medicine-status").textContent).toBe("Searching…");
    await waitFor(() => expect(byId("report-medicine-status").textContent).toBe("No match for “dolx”"), { timeout: 2000 });
    type("report-medicine", "dolo");
    await waitFor(() => expect(screen.getByText("Micro Labs · strip of 15")).toBeTruthy(), { timeout: 2000 });
    expect(called("list_medicines").at(-1)!.query).toEqual({ q: "dolo", filter: "all", schedule: null, limit: 15, offset: 0 });
    fireEvent.keyDown(byId("report-medicine"), { key: "Enter" });
    expect(byId("report-medicine").value).toBe("Dolo 650");
    await waitFor(() => expect(called("run_report")).toHaveLength(1));
    expect(called("run_report")[0]!.params).toMatchObject({ medicine_id: "m1", days: 0 });
  });
});

describe("the answer", () => {
  it("keeps the last table faded while the same report runs again, and shows a failure with the details kept", async () => {
    mount();
    await waitFor(() => expect(tableText()).toContain("02 Apr 2026"));
    expect(byId("report-subtitle").textContent).toBe("01 Apr 2026 to 30 Apr 2026");
    expect(byId("report-totals").textContent).toBe("Total3₹123.00");
    expect(screen.getByText("₹-5.00").className).toContain("text-red-700");
    let release: (v: unknown) => void = () => {};
    core.run_report = () => new Promise((r) => (release = r)).then(() => {
      throw new Refusal("validation", "Choose at most three years at a time");
    });
    fireEvent.click(byId("range-last-fy"));
    await waitFor(() => expect(byId("report-table").className).toContain("opacity-50"));
    expect(tableText()).toContain("02 Apr 2026");
    await act(async () => release(null));
    await waitFor(() => expect(byId("report-error").textContent).toContain("Choose at most three years at a time"));
    expect(byId("range-last-fy").getAttribute("aria-pressed")).toBe("true");
  });

  it("draws only the rows in view of a long table, and walks to the last one by key", async () => {
    const rows = Array.from({ length: 20000 }, (_, i) => [i === 5 ? "" : `b${i}`, `A-${i}`, 1000 + i]);
    core.run_report = ({ key }) =>
      answer(key as string, { link: "bill", columns: [col("id", ""), col("no", "Bill"), col("total", "Total", "money", true)], rows, totals: [null, null, 1] });
    mount();
    await waitFor(() => expect(tableText()).toContain("A-0"), SLOW);
    expect(document.querySelectorAll("#report-table tbody tr[data-index]").length).toBeLessThan(80);
    expect(byId("report-count").textContent).toBe("20,000 rows · click a row, or use ↑/↓ and Enter, to open it");
    const row5 = document.querySelector<HTMLElement>('tr[data-index="5"]')!;
    expect(row5.hasAttribute("data-row")).toBe(false);
    fireEvent.click(row5);
    expect(location.hash).not.toBe("#/bill/");
    fireEvent.keyDown(byId("report-table"), { key: "End" });
    await waitFor(() => expect(document.activeElement?.getAttribute("data-index")).toBe("19999"), SLOW);
    fireEvent.keyDown(byId("report-table"), { key: "Enter" });
    expect(location.hash).toBe("#/bill/b19999");
  });
});

describe("files and printing", () => {
  it("saves the table where the user chooses, and says when the core refuses", async () => {
    const dialogs: unknown[] = [];
    fakeCore.dialog = (_kind, options) => {
      dialogs.push(options);
      return "/home/shop/Reports/daily.xlsx";
    };
    core.export_report = () => null;
    mount();
    await waitFor(() => expect(byId("report-export").disabled).toBe(false));
    const { from, to } = called("run_report")[0]!.params as Args;
    fireEvent.click(byId("report-export"));
    await waitFor(() => expect(toasts()).toContain("success: DoneSaved daily.xlsx"));
    expect(dialogs[0]).toEqual({
      defaultPath: `sales_by_day-${from}-${to}.xlsx`,
      filters: [
        { name: "Excel", extensions: ["xlsx"] },
        { name: "CSV", extensions: ["csv"] },
      ],
    });
    expect(called("export_report")[0]).toMatchObject({ key: "sales_by_day", params: { from, to }, path: "/home/shop/Reports/daily.xlsx" });

    core.export_report = () => {
      throw new Refusal("validation", "Save as an .xlsx or .csv file");
    };
    fireEvent.click(byId("report-export"));
    await waitFor(() => expect(toasts().some((t) => t.includes("Save as an .xlsx or .csv file"))).toBe(true));
  });

  it("makes nothing of an empty answer: no file, no print", async () => {
    core.run_report = ({ key }) => answer(key as string, { rows: [] });
    mount();
    await waitFor(() => expect(screen.getByText("Nothing to show")).toBeTruthy());
    expect(byId("report-export").disabled).toBe(true);
    expect(byId("report-print").disabled).toBe(true);
  });

  it("checks the GST period, then writes the return the user names", async () => {
    localStorage.setItem("rv.reports.last", "gstr1_b2cs");
    sessionStorage.setItem("rv.reports.range", "2026-04-02|2026-04-30");
    core.gst_return_json = () => null;
    mount();
    await waitFor(() => expect(byId("report-gstr1").disabled).toBe(false));
    fireEvent.click(byId("report-gstr1"));
    await waitFor(() => expect(toasts()).toContain("warning: Heads upFor the GST JSON, start the period on the 1st of a month."));
    type("report-from", "2026-04-01");
    type("report-to", "2026-07-01");
    fireEvent.click(byId("report-gstr3b"));
    await waitFor(() => expect(toasts()).toContain("warning: Heads upFor the GST JSON, choose one month or one quarter."));
    expect(fakeCore.dialogs).toHaveLength(0);

    type("report-to", "2026-06-30");
    fireEvent.click(byId("report-gstr1"));
    await waitFor(() => expect(fakeCore.dialogs).toHaveLength(1));
    expect(called("gst_return_json")).toHaveLength(0);
    expect(fakeCore.dialogs[0]![1]).toEqual({ defaultPath: "GSTR1-2026-06.json", filters: [{ name: "JSON", extensions: ["json"] }] });

    fakeCore.dialog = () => "/home/shop/GSTR1-2026-06.json";
    await waitFor(() => expect(byId("report-gstr1").disabled).toBe(false));
    fireEvent.click(byId("report-gstr1"));
    await waitFor(() => expect(toasts()).toContain("success: DoneSaved GSTR1-2026-06.json — upload it in the GST offline tool"));
    expect(called("gst_return_json")[0]).toMatchObject({ form: "gstr1", from: "2026-04-01", to: "2026-06-30", path: "/home/shop/GSTR1-2026-06.json" });

    core.gst_return_json = () => {
      throw new Refusal("validation", "");
    };
    fireEvent.click(byId("report-gstr3b"));
    await waitFor(() => expect(toasts()).toContain("error: Couldn't do thatCould not make the JSON"));
  });

  it.each([
    ["composition", PERMISSIONS],
    ["unregistered", PERMISSIONS],
    ["regular", PERMISSIONS.filter((p) => p !== "reports_finance")],
  ] as const)("has no GST files for a %s shop or a user without finance reports", async (mode, permissions) => {
    localStorage.setItem("rv.reports.last", "gstr1_b2cs");
    core.get_settings = () => ({ ...sampleSettings(), gst_mode: mode });
    mount(permissions);
    await waitFor(() => expect(byId("report-export").disabled).toBe(false));
    await waitFor(() => expect(called("get_settings")).toHaveLength(1));
    expect(document.getElementById("report-gstr1")).toBeNull();
    expect(document.getElementById("report-gstr3b")).toBeNull();
  });

  it("prints eight shown columns on a landscape A4 page with the shop at the head", async () => {
    const columns = [col("id", ""), ...Array.from({ length: 8 }, (_, i) => col(`c${i}`, i === 0 ? "" : `C${i}`)), col("style", "")];
    core.run_report = ({ key }) =>
      answer(key as string, {
        columns,
        rows: [["", "Opening", ...Array(7).fill(""), "head"], ["x", "Dolo", 1, 2, 3, 4, 5, 6, 7, ""]],
        totals: Array(10).fill(null),
      });
    core.print_page = () => null;
    mount();
    await waitFor(() => expect(byId("report-print").disabled).toBe(false), SLOW);
    fireEvent.click(byId("report-print"));
    await waitFor(() => expect(called("print_page")).toHaveLength(1), SLOW);
    const root = document.getElementById("print-root")!;
    expect(root.querySelector("style")!.textContent).toContain("@page { size: A4 landscape; margin: 0; } #print-root .tq-page { padding: 12mm; }");
    expect(root.textContent).toContain("Sree Medicals");
    expect(Array.from(root.querySelectorAll("th")).map((th) => th.textContent)).toEqual(["Particulars", "C1", "C2", "C3", "C4", "C5", "C6", "C7"]);
    expect(root.querySelector("td[colspan='8']")!.textContent).toBe("Opening");
  });
});
