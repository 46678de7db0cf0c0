import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { parsePageSize } from "../../lib/print";
import { fakeCore, Refusal } from "../../test/fakeCore";
import { renderScreen } from "../../test/screen";
import { sampleSettings } from "../../test/settings";
import { LabelDialog, medicineLabelRows, purchaseLabelRows, type LabelRow } from "./LabelDialog";
import { barcodePicture, labelBaseSize, labelCount, labelDetails, labelPageSetup, rollRows } from "../printing";

const settings = sampleSettings({ label_width_mm: 38, label_height_mm: 25, label_columns: 2, label_gap_mm: 2 });

describe("label geometry", () => {
  it.each([
    ["a 2-across roll", { label_paper: "roll", label_columns: 2 }, { size: "78mm 25mm", margin: "0" }, { w: 78, h: 25 }],
    ["a 1-across roll", { label_paper: "roll", label_columns: 1 }, { size: "38mm 25mm", margin: "0" }, { w: 38, h: 25 }],
    ["an A4 sheet", { label_paper: "a4" }, { size: "210mm 297mm", margin: "8mm" }, { w: 210, h: 297 }],
  ])("%s", (_, over, setup, sent) => {
    const page = labelPageSetup({ ...settings, ...over });
    expect(page).toEqual(setup);
    expect(parsePageSize(page.size)).toEqual(sent);
  });

  it("puts a roll's labels in rows of its columns, the last row short", () => {
    expect(rollRows([1, 2, 3, 4, 5], settings)).toEqual([[1, 2], [3, 4], [5]]);
  });

  it.each([
    [12, 6],
    [25, 25 / 3.2],
    [40, 10],
  ])("a label %s mm high has a base size of %s points", (h, size) => {
    expect(labelBaseSize(h)).toBe(size);
  });

  it("writes the MRP, batch and expiry the settings ask for", () => {
    const item = { key: "b1", name: "Dolo 650", barcode: "OV000001", mrp: 123456, batch_no: "DL01", expiry: "2027-08-31" };
    expect(labelDetails(item, settings)).toBe("MRP ₹1,234.56 B DL01 E 08/27");
    expect(labelDetails(item, { ...settings, label_show_batch: false })).toBe("MRP ₹1,234.56");
    expect(labelDetails({ ...item, mrp: null, batch_no: null, expiry: null }, settings)).toBe("");
  });

  it.each([
    ["3", 3],
    ["2.5", 0],
    ["-1", 0],
    ["", 0],
  ])("a count typed as %j counts as %s", (text, n) => {
    expect(labelCount(text)).toBe(n);
  });

  it("draws CODE128 as an SVG picture, and nothing for what it can't encode", () => {
    const picture = barcodePicture("OV000123")!;
    expect(picture.startsWith("data:image/svg+xml;base64,")).toBe(true);
    expect(atob(picture.slice(26))).toContain("<rect");
    expect(barcodePicture("")).toBeNull();
    expect(barcodePicture("Paracetamol ₹")).toBeNull();
  });
});

describe("label rows of a medicine", () => {
  const medicine = { id: "m1", name: "Dolo 650", mrp: 3200, pack_size: 10 };
  it("gives a batch in stock a label per pack, rounded up", () => {
    const rows = medicineLabelRows(medicine, [
      { id: "b1", batch_no: "DL01", expiry: "2027-08-31", mrp: 3000, qty_units: 25 },
      { id: "b2", batch_no: "OLD", expiry: "2026-01-31", mrp: 2900, qty_units: 0 },
    ]);
    expect(rows).toEqual([{ key: "b1", medicine_id: "m1", name: "Dolo 650", mrp: 3000, batch_no: "DL01", expiry: "2027-08-31", copies: 3 }]);
  });
  it("gives a medicine without stock one label at its own MRP", () => {
    expect(medicineLabelRows(medicine, [])).toEqual([{ key: "m1", medicine_id: "m1", name: "Dolo 650", mrp: 3200, batch_no: null, expiry: null, copies: 1 }]);
  });
});

describe("label rows of a purchase", () => {
  it("gives each bill line a label for every pack received, free packs too", () => {
    const line = { id: "l1", medicine_id: "m1", name: "Dolo 650", mrp: 3000, batch_no: "DL01", expiry: "2027-08-31", qty: 10, free: 2 };
    expect(purchaseLabelRows([line, { ...line, id: "l2", qty: 5, free: 0 }])).toEqual([
      { key: "l1", medicine_id: "m1", name: "Dolo 650", mrp: 3000, batch_no: "DL01", expiry: "2027-08-31", copies: 12 },
      { key: "l2", medicine_id: "m1", name: "Dolo 650", mrp: 3000, batch_no: "DL01", expiry: "2027-08-31", copies: 5 },
    ]);
  });
});

describe("label dialog", () => {
  const rows: LabelRow[] = [
    { key: "b1", medicine_id: "m1", name: "Dolo 650", mrp: 3000, batch_no: "DL01", expiry: "2027-08-31", copies: 3 },
    { key: "b2", medicine_id: "m1", name: "Dolo 650", mrp: 3200, batch_no: "DL02", expiry: "2028-01-31", copies: 1 },
    { key: "m2", medicine_id: "m2", name: "Crocin", mrp: null, batch_no: null, expiry: null, copies: 1 },
  ];
  let closed = 0;
  // jsdom loads no pictures: the print would wait for them for ever.
  Object.defineProperty(HTMLImageElement.prototype, "complete", { get: () => true, configurable: true });
  beforeEach(() => {
    closed = 0;
    document.body.insertAdjacentHTML("beforeend", "<div id='print-root'></div>");
    fakeCore.commands.get_settings = () => settings;
    fakeCore.commands.print_page = () => null;
  });
  afterEach(() => {
    cleanup();
    document.getElementById("print-root")?.remove();
  });
  const open = () => renderScreen(<LabelDialog open rows={rows} title="Labels for Dolo 650" onClose={() => closed++} />);
  const countBox = (name: string, i = 0) => screen.getAllByLabelText(`${name} labels`)[i]!;
  const printButton = () => screen.getByRole("button", { name: /^Print \d+ label/ });

  it("starts at each row's copies, says the label size, and prints each barcode once per value", async () => {
    fakeCore.commands.ensure_barcodes = () => [["m1", "OV000001"], ["m2", "OV000002"]];
    open();
    await screen.findByText(/38 × 25 mm roll, 2 across — change in Shop settings → Printing & labels\./);
    expect(screen.getByText("B DL01 · exp 08/27 · MRP ₹30.00")).toBeTruthy();
    expect(printButton().textContent).toBe("Print 5 labels");
    fireEvent.change(countBox("Crocin"), { target: { value: "0" } });
    fireEvent.click(printButton());
    await waitFor(() => expect(closed).toBe(1));
    expect(fakeCore.called("ensure_barcodes")).toEqual([{ medicine_ids: ["m1"], token: expect.any(String) }]);
    const labels = document.querySelectorAll("#print-root [data-label]");
    expect([...labels].map((l) => l.getAttribute("data-label"))).toEqual(["b1", "b1", "b1", "b2"]);
    expect(document.querySelectorAll("#print-root [data-labels=roll] > div")).toHaveLength(2);
    expect(new Set([...document.querySelectorAll("#print-root img")].map((i) => i.getAttribute("src"))).size).toBe(1);
    expect(fakeCore.called("print_page")).toHaveLength(1);
  });

  it("stops at 2000 labels and prints exactly 2000", async () => {
    fakeCore.commands.ensure_barcodes = () => [["m1", "OV000001"]];
    open();
    await screen.findByText(/38 × 25 mm/);
    fireEvent.change(countBox("Dolo 650"), { target: { value: "1999" } });
    expect(screen.getByText("At most 2000 labels at a time.")).toBeTruthy();
    expect((printButton() as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(countBox("Crocin"), { target: { value: "0" } });
    expect(screen.queryByText("At most 2000 labels at a time.")).toBeNull();
    expect(printButton().textContent).toBe("Print 2000 labels");
  });

  it("keeps the dialog open with the error when barcodes are refused, and prints nothing", async () => {
    fakeCore.commands.ensure_barcodes = () => {
      throw new Refusal("forbidden", "You don't have permission to do this");
    };
    open();
    await screen.findByText(/38 × 25 mm/);
    fireEvent.click(printButton());
    await screen.findByText("You don't have permission to do this");
    expect(closed).toBe(0);
    expect(fakeCore.called("print_page")).toHaveLength(0);
  });

  it("prints a medicine missing from the answer with an empty barcode", async () => {
    fakeCore.commands.ensure_barcodes = () => [];
    open();
    await screen.findByText(/38 × 25 mm/);
    fireEvent.change(countBox("Dolo 650"), { target: { value: "0" } });
    fireEvent.change(countBox("Dolo 650", 1), { target: { value: "0" } });
    fireEvent.click(printButton());
    await waitFor(() => expect(closed).toBe(1));
    expect(document.querySelectorAll("#print-root [data-label]")).toHaveLength(1);
    expect(document.querySelector("#print-root img")).toBeNull();
  });
});
