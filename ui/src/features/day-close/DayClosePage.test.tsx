import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { renderScreen } from "../../test/screen";
import { fakeCore, Refusal } from "../../test/fakeCore";
import { sampleSettings } from "../../test/settings";
import { todayIst } from "../../lib/formats";
import type { DayClose, DayClosePreview } from "./calls";
import DayClosePage from "./DayClosePage";

// What becomes of each slip print: the print window lies outside the test's page. While
// `held` is set, the print is still being handed on until `release` is called.
const slip = vi.hoisted(() => ({ outcome: "printed", held: false, release: () => {} }));
vi.mock("./DayCloseSlip", async (actual) => ({
  ...(await actual<object>()),
  printSlip: vi.fn(() => slip.held ? new Promise((done) => { slip.release = () => done(slip.outcome); }) : Promise.resolve(slip.outcome)),
}));

const core = fakeCore.commands;
const called = fakeCore.called;

const mount = () => renderScreen(<DayClosePage />);

const byId = (id: string) => document.getElementById(id) as HTMLInputElement;
const type = (id: string, value: string) => fireEvent.change(byId(id), { target: { value } });
const day = { bills: 3, total: 150000, cash: 100000, upi: 50000, card: 0, credit: 0, returns: 0, refunded: 0, refunded_cash: 0,
  returned_to_khata: 0, collected: 0, collected_cash: 0, paid_out_cash: 0, cash_net: 1234050 };

/** A saved close of 16 Dec 2026 with nothing in it, unless changed. */
const closeOf = (over: Partial<DayClose>): DayClose => ({
  id: "d0", version: 1, close_date: "2026-12-16", opening_cash: 0, bills: 0, sales_total: 0, cash: 0, upi: 0, card: 0, credit_given: 0,
  collected: 0, collected_cash: 0, refunded: 0, refunded_cash: 0, paid_out_cash: 0, expected_cash: 0, counted_cash: 0, variance: 0,
  kept_cash: 0, note: "", closed_by: "Meera", closed_at: 0, reclosed: false, ...over,
});

let preview: DayClosePreview;
beforeEach(() => {
  preview = { date: todayIst(), is_today: true, day, opening_cash: 50000, opening_from: "", expected_cash: 1284050, closed: null };
  core.day_close_preview = () => preview;
  core.list_day_closes = () => [];
  core.get_settings = () => sampleSettings();
  core.print_page = () => null;
  slip.outcome = "printed";
  slip.held = false;
});
afterEach(cleanup);

describe("the day close screen", () => {
  it("counts the drawer by notes, closes the day and offers the backup", async () => {
    mount();
    await waitFor(() => expect(byId("dc-opening").value).toBe("500"));
    expect(byId("dc-kept").value).toBe("500");
    expect(screen.getByText("Cash in the drawer when the day started")).toBeTruthy();

    fireEvent.click(byId("dc-notes-toggle"));
    expect(byId("dc-counted").value).toBe("0");
    type("dc-note-500", "3");
    type("dc-coins", "2.50");
    expect(byId("dc-counted").value).toBe("1502.50");
    fireEvent.click(byId("dc-notes-toggle"));
    type("dc-counted", "12840.50");
    expect(byId("dc-difference").textContent).toBe("Matches");

    core.close_day = ({ input: i }) => {
      const saved = closeOf({ id: "d1", close_date: i.date, opening_cash: i.opening_cash, counted_cash: i.counted_cash, kept_cash: i.kept_cash,
        expected_cash: 1284050, bills: 3, sales_total: 150000, cash: 100000, upi: 50000 });
      preview = { ...preview, closed: saved };
      return saved;
    };
    // The backup question waits until the slip has been handed on: opened over it, it would be printed with it.
    slip.held = true;
    fireEvent.click(byId("dc-submit"));
    await waitFor(() => expect(document.querySelector("[data-closed-card]")).toBeTruthy());
    await new Promise((r) => setTimeout(r, 50));
    expect(document.getElementById("backup-offer")).toBeNull();
    slip.release();
    await waitFor(() => expect(document.getElementById("backup-offer")).toBeTruthy());
    expect(called("close_day")[0]!.input).toEqual({
      date: todayIst(), opening_cash: 50000, counted_cash: 1284050, kept_cash: 50000, note: "", expected_net: 1234050, version: null,
    });
    expect(Array.from(document.querySelectorAll("[data-toast]")).map((t) => t.textContent).join()).toContain(
      "Day closed — the drawer matches",
    );
  });

  it("asks for each amount before sending and reads the figures again after a conflict", async () => {
    mount();
    await waitFor(() => expect(byId("dc-opening").value).toBe("500"));
    fireEvent.click(byId("dc-submit"));
    await waitFor(() => expect(byId("dc-error").textContent).toContain("Enter the cash you counted in the drawer"));
    expect(called("close_day")).toHaveLength(0);

    core.close_day = () => {
      throw new Refusal("conflict", "A bill or payment came in while you were counting — check the figures again");
    };
    type("dc-counted", "12840.50");
    const reads = called("day_close_preview").length;
    fireEvent.click(byId("dc-submit"));
    await waitFor(() => expect(byId("dc-error").textContent).toContain("A bill or payment came in"));
    await waitFor(() => expect(called("day_close_preview").length).toBeGreaterThan(reads));
    expect(document.getElementById("backup-offer")).toBeNull();
  });

  it("a slip that never reached the printer is said", async () => {
    const close = closeOf({});
    core.list_day_closes = () => [close];
    slip.outcome = "failed";
    mount();
    const print = await screen.findByLabelText("Print the slip for 16 Dec 2026");
    await waitFor(() => expect((print as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(print);
    await waitFor(() => expect(Array.from(document.querySelectorAll("[data-toast]")).map((t) => t.textContent).join()).toContain(
      "The slip didn't print",
    ));
  });
  it.each([
    ["short", -5000, "−₹50.00"],
    ["over", 2500, "+₹25.00"],
    ["matching", 0, "—"],
  ])("a %s drawer in the list of closes shows its difference signed apart from the amount", async (_, variance, shown) => {
    const close = closeOf({ counted_cash: 100000 + variance, variance, expected_cash: 100000 });
    core.list_day_closes = () => [close];
    mount();
    await waitFor(() => expect(Array.from(document.querySelectorAll("tbody td")).map((td) => td.textContent)).toContain(shown));
  });
});
