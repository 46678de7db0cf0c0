import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { renderScreen } from "../../test/screen";
import { fakeCore } from "../../test/fakeCore";
import { testMedicine } from "../../test/medicine";
import { testCustomer, testQuote, testSaleDetail, testSaleLine, testTotals } from "../../test/sale";
import { sampleSettings } from "../../test/settings";
import type { CounterBatches } from "../../lib/wire.gen";
import CounterPage from "./CounterPage";

// The print window lies outside the test's page: every bill print here fails to reach it.
vi.mock("../printing/SaleBill", () => ({ printSaleBill: vi.fn(async () => "failed") }));

const core = fakeCore.commands;
const called = fakeCore.called;

const dolo = testMedicine({ pack_size: 10, rack: "A1", stock_units: 100, barcode: "8901000111" });
const asha = testCustomer({ balance: 12000 });

const mount = () => renderScreen(<CounterPage />);

const byId = (id: string) => document.getElementById(id) as HTMLInputElement;
const toasts = () => Array.from(document.querySelectorAll("[data-toast]")).map((t) => t.textContent).join(" | ");
const key = (k: string, target: Element = document.activeElement ?? document.body) => fireEvent.keyDown(target, { key: k });

/** The counter with one line of Dolo taken from the search. */
async function mountWithDolo() {
  const view = mount();
  await waitFor(() => expect(called("list_drafts").length).toBe(1));
  fireEvent.change(byId("counter-search"), { target: { value: "dolo" } });
  await screen.findByText("Dolo 650", { selector: "[data-search-row] *" });
  key("Enter", byId("counter-search"));
  // The new line's quantity takes the focus a moment after it is drawn; a test that moves the
  // focus itself starts once it has.
  await waitFor(() => expect(document.activeElement?.id).toBe("qty-0"));
  return view;
}

/** A promise the test settles itself, for answers that come late. */
function later<T>() {
  let settle!: (v: T) => void;
  const promise = new Promise<T>((r) => (settle = r));
  return { promise, settle };
}

beforeEach(() => {
  core.list_drafts = () => [];
  core.billing_missing = () => [];
  core.get_settings = () => sampleSettings();
  core.search_prescribers = () => [];
  core.save_draft = () => "d1";
  core.drop_draft = () => null;
  core.list_medicines = () => ({ rows: [dolo], total: 1 });
  core.quote_bill = ({ input }) => testQuote(input.lines.map((l) => testSaleLine(l.units)));
});
afterEach(cleanup);

describe("the counter", () => {
  it("an Enter typed before the customer search answers takes the first customer of that answer", async () => {
    const answer = later<(typeof asha)[]>();
    core.search_customers = ({ q }) => (q === "asha" ? answer.promise : [{ ...asha, id: "c0", name: "Anil Kumar" }]);
    mount();
    await waitFor(() => expect(called("list_drafts").length).toBe(1));
    fireEvent.focus(byId("counter-customer"));
    await screen.findByText("Anil Kumar");
    fireEvent.change(byId("counter-customer"), { target: { value: "asha" } });
    await waitFor(() => expect(called("search_customers").some((a) => a.q === "asha")).toBe(true));
    key("Enter", byId("counter-customer"));
    expect(document.getElementById("counter-customer-chosen")).toBeNull();
    await act(async () => answer.settle([asha]));
    await waitFor(() => expect(byId("counter-customer-chosen").textContent).toContain("Asha Nair"));
    expect(byId("counter-customer-chosen").textContent).toContain("Owes ₹120.00 on khata");
  });

  it("a customer taken by a late answer stays on the bill when the focus moves on before it is drawn", async () => {
    // The focus goes to the medicine search in the same frame as the choice, so the customer
    // field is left while it still shows the typed text.
    const frames = vi.spyOn(window, "requestAnimationFrame").mockImplementation((step) => {
      step(0);
      return 0;
    });
    try {
      const answer = later<(typeof asha)[]>();
      core.search_customers = ({ q }) => (q === "asha" ? answer.promise : []);
      mount();
      await waitFor(() => expect(called("list_drafts").length).toBe(1));
      act(() => byId("counter-customer").focus());
      fireEvent.change(byId("counter-customer"), { target: { value: "asha" } });
      await waitFor(() => expect(called("search_customers").some((a) => a.q === "asha")).toBe(true));
      key("Enter", byId("counter-customer"));
      await act(async () => answer.settle([asha]));
      await waitFor(() => expect(document.activeElement?.id).toBe("counter-search"));
      await waitFor(() => expect(byId("counter-customer-chosen").textContent).toContain("Asha Nair"));
    } finally {
      frames.mockRestore();
    }
  });

  it("typed text saved as a customer from the list becomes the bill's customer", async () => {
    core.search_customers = () => [];
    core.save_customer = ({ input }) => testCustomer({ ...input, id: "c9" });
    mount();
    await waitFor(() => expect(called("list_drafts").length).toBe(1));
    fireEvent.focus(byId("counter-customer"));
    fireEvent.change(byId("counter-customer"), { target: { value: "98470 11111" } });
    fireEvent.mouseDown(await screen.findByText("Save “98470 11111” as a customer"));
    await waitFor(() => expect(byId("customer-phone").value).toBe("98470 11111"));
    fireEvent.change(byId("customer-name"), { target: { value: "Ravi" } });
    fireEvent.click(byId("customer-save"));
    await waitFor(() => expect(byId("counter-customer-chosen").textContent).toContain("Ravi"));
    expect(called("save_customer")[0]!.input).toMatchObject({ name: "Ravi", phone: "98470 11111" });
  });

  it("repeats the customer's last bill, naming what is out of stock", async () => {
    core.search_customers = () => [asha];
    const benadryl = testMedicine({ ...dolo, id: "m2", name: "Benadryl", barcode: "" });
    core.repeat_bill = ({ customer_id }) =>
      customer_id === "c1" ? { bill_no: "PH/2627/000007", bill_date: "2026-12-01", lines: [{ medicine: benadryl, units: 20 }], skipped: ["Azee 500"] } : null;
    mount();
    await waitFor(() => expect(called("list_drafts").length).toBe(1));
    fireEvent.focus(byId("counter-customer"));
    fireEvent.mouseDown(await screen.findByText("Asha Nair"));
    fireEvent.click(await screen.findByText("Repeat last bill"));
    await waitFor(() => expect(toasts()).toContain("Added 1 from PH/2627/000007 (01 Dec 2026) · not in stock: Azee 500"));
    expect(document.querySelector('[data-line="Benadryl"]')).toBeTruthy();
  });

  it("a scanned code that no medicine carries adds nothing and says so", async () => {
    // A search by digits finds any medicine whose text holds them.
    core.list_medicines = () => ({ rows: [{ ...dolo, barcode: "8901000222" }], total: 1 });
    mount();
    await waitFor(() => expect(called("list_drafts").length).toBe(1));
    fireEvent.change(byId("counter-search"), { target: { value: "8901000" } });
    key("Enter", byId("counter-search"));
    await waitFor(() => expect(toasts()).toContain("No medicine has barcode 8901000"));
    expect(document.getElementById("counter-lines")).toBeNull();
    expect(byId("counter-search").value).toBe("");

    fireEvent.change(byId("counter-search"), { target: { value: "8901000222" } });
    key("Enter", byId("counter-search"));
    await waitFor(() => expect(document.querySelector('[data-line="Dolo 650"]')).toBeTruthy());
  });

  it("an edit made just before F2 reaches the held copy before the next bill starts", async () => {
    await mountWithDolo();
    fireEvent.change(byId("qty-0"), { target: { value: "3" } });
    key("F2", document.body);
    await waitFor(() => expect(byId("counter-started").textContent).toBe("New bill"));
    const held = called("save_draft").map((a) => JSON.parse(a.draft.payload) as { lines: { units: number }[] });
    expect(held.at(-1)?.lines.map((l) => l.units)).toEqual([30]);
  });

  it("a walk-in name is held while the cashier is still typing in its field", async () => {
    core.search_customers = () => [];
    mount();
    await waitFor(() => expect(called("list_drafts").length).toBe(1));
    byId("counter-customer").focus();
    fireEvent.change(byId("counter-customer"), { target: { value: "Ravi Varma" } });
    await waitFor(() => expect(called("save_draft").length).toBeGreaterThan(0));
    const held = JSON.parse(called("save_draft").at(-1)!.draft.payload) as { party: { customer_name: string } };
    expect(held.party.customer_name).toBe("Ravi Varma");
    expect(document.activeElement?.id).toBe("counter-customer");
  });

  it("an edit made just before leaving the counter reaches the held copy", async () => {
    const view = await mountWithDolo();
    fireEvent.change(byId("qty-0"), { target: { value: "2+5" } });
    view.unmount();
    await waitFor(() => expect(called("save_draft").length).toBeGreaterThan(0));
    const held = JSON.parse(called("save_draft").at(-1)!.draft.payload) as { lines: { units: number }[] };
    expect(held.lines.map((l) => l.units)).toEqual([25]);
  });

  it("a save waits for the quote of the bill on screen and sends that quote's total", async () => {
    await mountWithDolo();
    await waitFor(() => expect(byId("counter-total").textContent).toBe("₹30.00"));
    fireEvent.change(byId("qty-0"), { target: { value: "2" } });
    key("F10", document.body);
    await waitFor(() => expect(toasts()).toContain("Still checking the bill — try again in a moment"));
    expect(called("post_bill")).toHaveLength(0);

    core.post_bill = ({ input }) => testSaleDetail([testSaleLine(20)], { totals: testTotals(input.expected_total ?? 0) });
    await waitFor(() => expect(byId("counter-total").textContent).toBe("₹60.00"));
    await waitFor(() => expect(document.body.textContent).not.toContain("checking…"));
    key("F10", document.body);
    await waitFor(() => expect(called("post_bill")).toHaveLength(1));
    expect(called("post_bill")[0]!.input).toMatchObject({ expected_total: 6000, lines: [{ units: 20 }] });
  });

  it("a bill saved and printed says so when the print never reached the printer", async () => {
    core.post_bill = () => testSaleDetail([testSaleLine(10)]);
    await mountWithDolo();
    await waitFor(() => expect(byId("counter-total").textContent).toBe("₹30.00"));
    await waitFor(() => expect(document.body.textContent).not.toContain("checking…"));
    key("F9", document.body);
    await waitFor(() => expect(toasts()).toContain("Saved, but printing failed: The bill didn't reach the printer. Reprint from Bills."));
    expect(toasts()).toContain("Saved PH/2627/000001 · ₹30.00");
  });

  it("F4 pressed just after F2 keeps the focus in the customer field", async () => {
    mount();
    await waitFor(() => expect(called("list_drafts").length).toBe(1));
    byId("counter-search").focus();
    // The page's timers wait for the test: the focus is read once all that F2 set going has run.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      await act(async () => key("F2", document.body));
      expect(byId("counter-started").textContent).toBe("New bill");
      key("F4", document.body);
      act(() => vi.runOnlyPendingTimers());
      expect(document.activeElement?.id).toBe("counter-customer");
    } finally {
      vi.useRealTimers();
    }
  });

  it("a discount text that isn't 0 to 100 is marked, leaves the last one on the bill and stops the save", async () => {
    core.post_bill = () => testSaleDetail([testSaleLine(10)]);
    await mountWithDolo();
    const disc = byId("disc-0");
    for (const [typed, applied] of [["105", 1000], ["100.5", 10000], ["-5", 0]] as const) {
      fireEvent.change(disc, { target: { value: "" } });
      // Typed a key at a time, as the field sees it.
      for (let n = 1; n <= typed.length; n++) fireEvent.change(disc, { target: { value: typed.slice(0, n) } });
      expect(disc.getAttribute("aria-invalid"), typed).toBe("true");
      await waitFor(() => expect(called("quote_bill").at(-1)!.input.lines[0]!.discount_bp, typed).toBe(applied));
      await waitFor(() => expect(document.body.textContent).not.toContain("checking…"));
      key("F10", document.body);
      await waitFor(() => expect(byId("counter-error").textContent, typed).toBe("The discount of Dolo 650 must be from 0 to 100"));
      await waitFor(() => expect(document.activeElement).toBe(disc));
      expect(called("post_bill")).toHaveLength(0);
    }
    fireEvent.change(disc, { target: { value: "100" } });
    expect(disc.getAttribute("aria-invalid")).toBeNull();
    await waitFor(() => expect(called("quote_bill").at(-1)!.input.lines[0]!.discount_bp).toBe(10000));
    await waitFor(() => expect(document.body.textContent).not.toContain("checking…"));
    key("F10", document.body);
    await waitFor(() => expect(called("post_bill")).toHaveLength(1));
  });

  it("a code scanned while a line's quantity has the focus goes to the search and adds a second pack", async () => {
    core.list_medicines = ({ query }) => ({ rows: query.q === "8901000111" || query.q === "dolo" ? [dolo] : [], total: 1 });
    await mountWithDolo();
    const qty = byId("qty-0");
    await waitFor(() => expect(document.activeElement).toBe(qty));
    // A scanner's keys come 5 ms apart, however long the page takes to draw each.
    let clock = 1000;
    const stamps = vi.spyOn(Event.prototype, "timeStamp", "get").mockImplementation(() => (clock += 5));
    // Its first digits land in the field before the burst shows for what it is.
    const code = "890100";
    for (let n = 1; n <= code.length; n++) {
      key(code[n - 1]!, qty);
      if (n < code.length) fireEvent.change(qty, { target: { value: code.slice(0, n) } });
    }
    stamps.mockRestore();
    expect(qty.value).toBe("1");
    expect(document.activeElement?.id).toBe("counter-search");
    await waitFor(() => expect(byId("counter-search").value).toBe(code));
    fireEvent.change(byId("counter-search"), { target: { value: "8901000111" } });
    key("Enter", byId("counter-search"));
    await waitFor(() => expect(byId("qty-0").value).toBe("2"));
    expect(document.querySelectorAll("[data-line]")).toHaveLength(1);
    expect(byId("counter-search").value).toBe("");
  });

  it("the batch list takes the keyboard while its batches are still loading", async () => {
    const answer = later<CounterBatches>();
    core.counter_batches = () => answer.promise;
    await mountWithDolo();
    key("F5", document.body);
    const list = await screen.findByRole("listbox", { name: "Batches" });
    await waitFor(() => expect(document.activeElement).toBe(list));
    await act(async () => answer.settle({ medicine: dolo, today: "2026-12-18", batches: [] } as unknown as CounterBatches));
    expect(document.activeElement).toBe(list);
  });
});
