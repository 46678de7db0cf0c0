import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { fakeCore, Refusal } from "../../test/fakeCore";
import { testSession } from "../../test/session";
import { ToastProvider } from "../../lib/kit/toast";
import { type Permission, PERMISSIONS, SessionProvider } from "../session";
import type { Batch, Medicine, MedicineDetail, MedicinePage, StarterEntry } from "./calls";
import { fakeBoxLayout, rowsInView } from "./fakeLayout";
import InventoryPage from "./InventoryPage";
import { MedicineTable, ROW_PX } from "./MedicineTable";

const core = fakeCore.commands;
const called = fakeCore.called;

function medicine(over: Partial<Medicine> = {}): Medicine {
  return {
    id: "m1", name: "Dolo 650", manufacturer: "Micro Labs", salt: "Paracetamol 650mg", category: "", product_type: "medicine",
    storage: "", schedule: "none", pack_unit: "strip", pack_label: "", pack_size: 10, loose_unit: "tablet", sell_loose: true,
    hsn: "3004", gst_rate_bp: 500, barcode: "", sku: "", rack: "A1", reorder_units: 0, active: true, version: 1,
    stock_units: 25, nearest_expiry: "2030-08-31", mrp: 3200, sale: 3200, ...over,
  };
}
const batch = (over: Partial<Batch> = {}): Batch => ({
  id: "b1", medicine_id: "m1", batch_no: "DL01", expiry: "2030-08-31", mfg_date: null, mrp: 3200, sale: 3000, cost: 2500,
  qty_units: 25, version: 1, created_at: 1, ...over,
});

function mount(id?: string, permissions: readonly Permission[] = PERMISSIONS) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <ToastProvider>
      <SessionProvider initial={testSession({}, permissions)} onSignOut={() => {}}>
        <QueryClientProvider client={client}>
          <InventoryPage id={id} />
        </QueryClientProvider>
      </SessionProvider>
    </ToastProvider>,
  );
}
const rows = () => Array.from(document.querySelectorAll<HTMLElement>("[data-medicine]"));
const key = (k: string, target: Element | Window = window) => fireEvent.keyDown(target, { key: k });
const names = () => rows().map((r) => r.dataset.medicine);
const selectedRow = () => Number(document.querySelector<HTMLElement>('[data-row][aria-selected="true"]')?.dataset.row);
const box = () => document.querySelector("[data-medicine-box]")!;
const many = (n: number) => Array.from({ length: n }, (_, i) => medicine({ id: `m${i}`, name: `Medicine ${String(i).padStart(5, "0")}` }));

let listed: Medicine[];
let detail: MedicineDetail;
beforeEach(() => {
  listed = [medicine(), medicine({ id: "m2", name: "Dolo 500", stock_units: 0, nearest_expiry: null, mrp: null }), medicine({ id: "m3", name: "Dolonex", active: false })];
  detail = { medicine: medicine(), batches: [batch(), batch({ id: "b2", batch_no: "OLD", qty_units: 0 })], moves: [], can_change_pack: false, today: "2027-06-15" };
  core.stock_summary = () => ({ medicines: 3, low: 1, out: 1, expiring: 0, expired: 0, value_cost: 62500, value_mrp: 80000 });
  core.list_medicines = ({ query }) => ({ rows: listed, total: query.q === "" ? 250 : listed.length });
  core.medicine_detail = () => detail;
});
let undoLayout: () => void;
beforeEach(() => {
  undoLayout = fakeBoxLayout();
});
afterEach(() => {
  cleanup();
  undoLayout();
});

describe("inventory screen", () => {
  it("heads the list with the stock's worth and the filters' counts, and asks by the route's filter", async () => {
    mount("low");
    await screen.findByText("Stock worth ₹800.00 at MRP · ₹625.00 at cost");
    const chip = document.querySelector('[data-filter="low"]')!;
    expect(chip.getAttribute("aria-selected")).toBe("true");
    expect(document.querySelector('[data-filter="out"]')!.textContent).toBe("Out of stock1");
    expect(called("list_medicines")[0]!.query).toEqual({ q: "", filter: "low", schedule: null, limit: 100, offset: 0 });
    await waitFor(() => expect(rows()).toHaveLength(3));
    expect(rows()[1]!.textContent).toContain("Out");
    expect(rows()[2]!.textContent).toContain("Off");
  });

  it("sends the search once typing pauses, moves with the arrows from the search box and opens with Enter", async () => {
    mount();
    await waitFor(() => expect(rows()).toHaveLength(3));
    expect(screen.getByText("Show more (247 left)")).toBeTruthy();
    const search = screen.getByLabelText("Search medicines");
    fireEvent.change(search, { target: { value: "do" } });
    fireEvent.change(search, { target: { value: "dol" } });
    await waitFor(() => expect(called("list_medicines").some((a) => a.query.q === "dol")).toBe(true));
    expect(called("list_medicines").some((a) => a.query.q === "do")).toBe(false);

    key("ArrowDown", search);
    key("ArrowDown", search);
    key("ArrowDown", search);
    await waitFor(() => expect(rows()[2]!.getAttribute("aria-selected")).toBe("true"));
    key("ArrowDown", screen.getByLabelText("Schedule"));
    expect(rows()[2]!.getAttribute("aria-selected")).toBe("true");
    // A focused button keeps its Enter, which activates it: it opens no row.
    key("Enter", screen.getByText("Add medicine"));
    expect(called("medicine_detail")).toHaveLength(0);
    key("Enter", search);
    await screen.findByText("Batches (1)");
    expect(called("medicine_detail")[0]!.id).toBe("m3");
  });

  it("shows only batches with stock until the empty ones are asked for, and blocks a correction beyond the batch", async () => {
    mount();
    await waitFor(() => expect(rows()).toHaveLength(3));
    fireEvent.click(rows()[0]!);
    await screen.findByText("sells first");
    expect(document.querySelector('[data-batch="OLD"]')).toBeNull();
    fireEvent.click(screen.getByText("Show 1 empty batch"));
    expect(document.querySelector('[data-batch="OLD"]')).not.toBeNull();

    fireEvent.click(document.querySelector('[data-batch="DL01"] [data-action="adjust"]')!);
    const packs = document.getElementById("qty-packs")!;
    fireEvent.change(packs, { target: { value: "3" } });
    expect(document.querySelector("[data-block]")!.textContent).toBe("Only 2 strips + 5 tablets in this batch");
    expect(screen.getByText("not possible")).toBeTruthy();
    fireEvent.change(packs, { target: { value: "1" } });
    expect(document.querySelector("[data-block]")!.textContent).toBe("Give a reason");
    fireEvent.click(screen.getByText("Counted — shelf had less"));
    core.adjust_stock = () => 15;
    fireEvent.click(document.getElementById("batch-confirm")!);
    await screen.findByText("Stock corrected");
    expect(called("adjust_stock")[0]!.input).toEqual({ batch_id: "b1", kind: "adjust", qty_units: -10, reason: "Counted — shelf had less" });
    // Escape with a dialog over the drawer closes the dialog alone.
    fireEvent.click(document.querySelector('[data-batch="DL01"] [data-action="edit"]')!);
    key("Escape");
    await waitFor(() => expect(document.querySelector('[role="dialog"]:not([data-drawer])')).toBeNull());
    expect(document.querySelector("[data-drawer]")).not.toBeNull();
  });

  it("adds no opening stock at a selling price of zero, which the core refuses", async () => {
    mount();
    await waitFor(() => expect(rows()).toHaveLength(3));
    fireEvent.click(rows()[0]!);
    fireEvent.click(await screen.findByText("Add stock"));
    const type = (id: string, value: string) => fireEvent.change(document.getElementById(id)!, { target: { value } });
    type("stock-batch-no", "NEW1");
    type("stock-expiry", "08/29");
    type("qty-packs", "2");
    type("stock-sale", "0");
    expect(document.querySelector("[data-block]")!.textContent).toBe("Selling price must be above zero and not more than MRP");
    fireEvent.submit(document.getElementById("batch-form")!);
    type("stock-sale", "");
    expect(document.querySelector("[data-block]")!.textContent).toBe("");
    expect(called("add_opening_stock")).toHaveLength(0);
  });

  it("keeps the medicine form open at a refusal, at the field it is about", async () => {
    core.save_medicine = () => {
      throw new Refusal("validation", "Barcode 8901 already belongs to “Crocin”");
    };
    mount();
    fireEvent.click(await screen.findByText("Add medicine"));
    fireEvent.change(document.getElementById("medicine-name")!, { target: { value: "Dolo 650" } });
    fireEvent.change(document.getElementById("medicine-reorder-units")!, { target: { value: "1.5" } });
    fireEvent.change(document.getElementById("medicine-barcode")!, { target: { value: "8901" } });
    fireEvent.keyDown(window, { key: "s", ctrlKey: true });
    await waitFor(() => expect(document.querySelector("[data-field-error]")?.textContent).toBe("Barcode 8901 already belongs to “Crocin”"));
    expect(called("save_medicine")[0]!).toMatchObject({ id: null, input: { name: "Dolo 650", reorder_units: 15, pack_size: 10, hsn: "3004" } });
    expect(document.querySelector('[role="dialog"]')).not.toBeNull();
  });

  it("chooses every starter entry the shop lacks and adds the choice", async () => {
    const entries: StarterEntry[] = [
      { index: 0, name: "Dolo 650", salt: "", manufacturer: "Micro Labs", pack_label: "Strip of 15", category: "Analgesic", schedule: "none", gst_rate_bp: 500, present: true },
      { index: 1, name: "Ultracet", salt: "", manufacturer: "Janssen", pack_label: "Strip of 10", category: "Analgesic", schedule: "h1", gst_rate_bp: 500, present: false },
      { index: 2, name: "Dettol", salt: "", manufacturer: "Reckitt", pack_label: "100 ml bottle", category: "Antiseptic", schedule: "none", gst_rate_bp: 1800, present: false },
    ];
    core.starter_list = () => entries;
    core.add_starter = () => ({ added: 1, skipped: 0 });
    mount();
    fireEvent.click(await screen.findByText("Starter list"));
    await screen.findByText("Add 2 medicines");
    expect(screen.getByText("In your list")).toBeTruthy();
    expect(screen.getByText("Reckitt · 100 ml bottle · GST 18%")).toBeTruthy();
    await act(async () => {
      fireEvent.click(screen.getByLabelText("Antiseptic"));
    });
    fireEvent.click(screen.getByText("Add 1 medicine"));
    await screen.findByText("Added 1 medicines. Add their stock and MRP from each medicine or a purchase.");
    expect(called("add_starter")[0]!.picks).toEqual([1]);
  });
});

describe("a long list", () => {
  it("moves by keys past the first hundred and past the core's 500-row page, keeping the selected row in view", async () => {
    const all = many(700);
    // The core answers at most 500 rows a call, as the real one does.
    core.list_medicines = ({ query }) => {
      const { limit, offset } = query;
      return { rows: all.slice(offset, offset + Math.min(limit, 500)), total: all.length };
    };
    mount();
    const search = await screen.findByLabelText("Search medicines");
    await waitFor(() => expect(rows().length).toBeGreaterThan(0));
    for (let i = 0; i < 120; i++) key("ArrowDown", search);
    await waitFor(() => expect(selectedRow()).toBe(99));
    expect(rowsInView(box())).toContain(99);
    expect(rows().length).toBeLessThan(40);

    for (const left of [500, 400, 300, 200, 100]) {
      fireEvent.click(screen.getByText(`Show more (${left + 100} left)`));
      await screen.findByText(`Show more (${left} left)`);
    }
    expect(called("list_medicines").slice(-2).map((a) => a.query)).toMatchObject([
      { limit: 500, offset: 0 },
      { limit: 100, offset: 500 },
    ]);
    expect(selectedRow()).toBe(99);
    // Scrolled down by hand, the last row of the core's first answer is picked and its drawer closed.
    await act(async () => box().scrollTo({ top: 495 * ROW_PX }));
    await waitFor(() => expect(rowsInView(box())).toContain(499));
    fireEvent.click(document.querySelector('[data-row="499"]')!);
    fireEvent.click(await screen.findByLabelText("Close"));
    expect(selectedRow()).toBe(499);
    key("ArrowDown", search);
    await waitFor(() => expect(rowsInView(box())).toContain(500));
    expect(selectedRow()).toBe(500);
    expect(rows().length).toBeLessThan(40);
    key("Enter", search);
    await waitFor(() => expect(called("medicine_detail").at(-1)?.id).toBe("m500"));
  });

  it("keeps the newest search's answer when an older one comes back late", async () => {
    const waiting = new Map<string, (page: MedicinePage) => void>();
    core.list_medicines = ({ query }) => {
      const { q } = query;
      return q === "" ? { rows: listed, total: 3 } : new Promise((answer) => waiting.set(q, answer));
    };
    mount();
    await waitFor(() => expect(rows()).toHaveLength(3));
    const search = screen.getByLabelText<HTMLInputElement>("Search medicines");
    fireEvent.change(search, { target: { value: "am" } });
    await waitFor(() => expect(waiting.has("am")).toBe(true));
    fireEvent.change(search, { target: { value: "amox" } });
    await waitFor(() => expect(waiting.has("amox")).toBe(true));
    // Until an answer comes the earlier rows stay, and the field holds what was typed.
    expect(names()).toEqual(["Dolo 650", "Dolo 500", "Dolonex"]);
    expect(search.value).toBe("amox");

    await act(async () => waiting.get("amox")!({ rows: [medicine({ id: "a1", name: "Amoxyclav 625" })], total: 1 }));
    await waitFor(() => expect(names()).toEqual(["Amoxyclav 625"]));
    await act(async () => waiting.get("am")!({ rows: [medicine({ id: "a2", name: "Amlodipine 5" })], total: 1 }));
    await new Promise((r) => setTimeout(r, 50));
    expect(names()).toEqual(["Amoxyclav 625"]);
  });

  it("draws only the rows in view of ten thousand, wherever the box is scrolled", async () => {
    const all = many(10_000);
    const table = (at: number) => (
      <MedicineTable rows={all} total={all.length} at={at} start="" today="2027-06-15" fetching={false} settling={false} onOpen={() => {}} onMore={() => {}} />
    );
    const { rerender } = render(table(0));
    await waitFor(() => expect(rows().length).toBeGreaterThan(0));
    expect(rows().length).toBeLessThan(40);
    expect(document.querySelector("table")!.getAttribute("aria-rowcount")).toBe("10001");

    await act(async () => box().scrollTo({ top: box().scrollHeight }));
    await waitFor(() => expect(names()).toContain("Medicine 09999"));
    expect(rows().length).toBeLessThan(40);

    rerender(table(5000));
    await waitFor(() => expect(rowsInView(box())).toContain(5000));
    expect(rows().length).toBeLessThan(40);
  });
});
