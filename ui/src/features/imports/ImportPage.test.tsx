import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { fakeCore } from "../../test/fakeCore";
import { renderScreen } from "../../test/screen";
import { type Permission, PERMISSIONS } from "../session";
import type { ImportPlan, ImportPreview, ImportRecord } from "./calls";
import ImportPage from "./ImportPage";

const core = fakeCore.commands;
const called = fakeCore.called;

const preview = (over: Partial<ImportPreview> = {}): ImportPreview => ({
  file_name: "marg stock.csv", file_sha256: "ab", sheets: [], sheet: "", header_line: 1,
  headers: ["Item", "Company", "Qty", "Code"], sample: [["Dolo 650", "Micro Labs", "4", "B1"]], data_rows: 1,
  columns: [{ field: "name", column: 0 }, { field: "manufacturer", column: 1 }, { field: "qty", column: 2 }],
  remembered: null, date_order: "dmy", qty_in_units: false, default_gst_bp: null, default_hsn: "3004", already_imported: null, ...over,
});
const plan = (over: Partial<ImportPlan> = {}): ImportPlan => ({
  data_rows: 3, new_medicines: 2, existing_medicines: 0, batches: 0, units: 0, value_mrp: 0, expired_batches: 0,
  errors: 1, warnings: 0, skipped: 1, issues_total: 2, notes: [],
  issues: [{ line: 3, level: "error", name: "=X", message: "No name" }, { line: 4, level: "skipped", name: "", message: "Total line" }], ...over,
});
const record: ImportRecord = {
  id: "i1", at: 0, by_name: "Asha", file_name: "old.csv", source: "", rows: 3, new_medicines: 3, batches: 0, units: 0, undone_at: null,
};

const byId = (id: string) => document.getElementById(id) as HTMLInputElement;
const pick = (field: string, column: string) => fireEvent.change(byId(`import-col-${field}`), { target: { value: column } });

async function opened(permissions: readonly Permission[] = PERMISSIONS) {
  renderScreen(<ImportPage />, permissions);
  fireEvent.click(await screen.findByText("Choose file"));
  await screen.findByText("marg stock.csv");
}

beforeEach(() => {
  core.list_imports = () => [record];
  core.import_preview = () => preview();
  core.import_plan = () => plan();
  fakeCore.dialog = (kind) => (kind === "open" ? "/home/shop/marg stock.csv" : "/home/shop/problems.csv");
});
afterEach(cleanup);

describe("stock-list wizard", () => {
  it("offers no stock, and no undo, to a user without stock rights", async () => {
    await opened(PERMISSIONS.filter((p) => p !== "stock_adjust"));
    expect(screen.queryByText("Medicines and stock")).toBeNull();
    expect(screen.getByText(/Adding stock needs the Store role or Admin\./)).toBeTruthy();
    await screen.findByText("old.csv");
    expect(screen.queryByText("Undo")).toBeNull();
  });

  it("opens a guess with a quantity but no batch as the list only; a column taken by another field leaves the first", async () => {
    await opened();
    expect(screen.getByRole("radio", { name: "Medicine list only" }).getAttribute("aria-checked")).toBe("true");
    expect(screen.getByText("All needed columns matched")).toBeTruthy();
    pick("manufacturer", "0");
    expect(screen.getByText("Still needed: Medicine name")).toBeTruthy();
    expect(byId("import-col-name").value).toBe("");
  });

  it("starts the next file's source from its own remembered layout, empty when none matched", async () => {
    core.import_preview = () => preview({ remembered: "Marg" });
    await opened();
    expect(byId("import-source").value).toBe("Marg");
    core.import_preview = () => preview({ file_name: "busy items.csv", remembered: null });
    fireEvent.click(screen.getByText("Choose another"));
    await screen.findByText("busy items.csv");
    expect(byId("import-source").value).toBe("");
    fireEvent.change(byId("import-source"), { target: { value: "Busy" } });
    core.import_preview = () => preview({ file_name: "busy again.csv", remembered: "a previous import" });
    fireEvent.click(screen.getByText("Choose another"));
    await screen.findByText("busy again.csv");
    expect(byId("import-source").value).toBe("Busy");
  });

  it("keeps the checked plan for a new source, drops it for a new column, and saves every issue", async () => {
    await opened();
    fireEvent.click(screen.getByText("Check the file"));
    await screen.findByText("Check before importing");
    fireEvent.click(screen.getByText(/^Needs fixing 1$/));
    fireEvent.change(byId("import-source"), { target: { value: "Marg" } });
    expect(screen.getByText("Check before importing")).toBeTruthy();

    core.save_csv = () => null;
    fireEvent.click(screen.getByText("Save list as CSV"));
    await waitFor(() => expect(called("save_csv")).toHaveLength(1));
    expect(fakeCore.dialogs.at(-1)?.[1]).toMatchObject({ defaultPath: "import-problems-marg stock.csv" });
    expect(called("save_csv")[0]).toMatchObject({
      path: "/home/shop/problems.csv",
      contents: 'Line,Status,Medicine,Problem\r\n"3","Needs fixing","=X","No name"\r\n"4","Left out","","Total line"',
    });

    pick("salt", "3");
    expect(screen.queryByText("Check before importing")).toBeNull();
  });
});
