import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { fakeCore } from "../../test/fakeCore";
import { testSession } from "../../test/session";
import { addDays, todayIst } from "../../lib/formats";
import { ToastProvider } from "../../lib/kit/toast";
import { PERMISSIONS, SessionProvider } from "../session";
import type { BoardCard } from "./board";
import { KhataBoard } from "./KhataBoard";

const core = fakeCore.commands;
const called = fakeCore.called;

const card = (column: string, n: number, over: Partial<BoardCard> = {}): BoardCard => ({
  key: `cust:${n}`, column, kind: "customer", id: `0190a5c0-0000-7000-8000-00000000000${n}`, version: 1,
  party_id: null, medicine_id: null, number: `98765432${n}0`, title: `Customer ${n}`, party: `Customer ${n}`, detail: "",
  amount: 50_000, amount_note: "due", date: "2026-03-01", age_days: 3, chip: "Due", tone: "gray", codes: [], ...over,
});

function mount() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <ToastProvider>
      <SessionProvider initial={testSession({}, PERMISSIONS)} onSignOut={() => {}}>
        <QueryClientProvider client={client}>
          <KhataBoard />
        </QueryClientProvider>
      </SessionProvider>
    </ToastProvider>,
  );
}
const cardEl = (key: string) => document.querySelector(`[data-card="${key}"]`) as HTMLElement;
const byId = (id: string) => document.getElementById(id) as HTMLInputElement;

beforeEach(() => {
  core.khata_board = () => ({
    today: "2026-03-04",
    costs: false,
    cards: [card("due", 1), card("collected", 2, { chip: "Cleared", tone: "green", amount_note: "collected" }), card("reminded", 3)],
  });
  core.khata_reminder = () => null;
  core.khata_promise = () => null;
});
afterEach(cleanup);

describe("khata board", () => {
  it("moves cards by keys: a reminder, a refused move, and a promise that needs a readable amount", async () => {
    mount();
    await screen.findByText("Customer 1");
    fireEvent.keyDown(cardEl("cust:1"), { key: "ArrowRight", shiftKey: true });
    await waitFor(() => expect(called("khata_reminder")).toHaveLength(1));
    expect(await screen.findByText("WhatsApp opened with the reminder — press send there")).toBeTruthy();

    const due = document.querySelector('[data-column="due"]')!;
    fireEvent.drop(due, { dataTransfer: { getData: () => "cust:2" } });
    expect(await screen.findByText("They have paid — a new bill on khata brings them back")).toBeTruthy();
    fireEvent.keyDown(cardEl("cust:3"), { key: "ArrowLeft", shiftKey: true });
    expect(await screen.findByText("That card can't go there")).toBeTruthy();

    fireEvent.keyDown(cardEl("cust:3"), { key: "ArrowRight", shiftKey: true });
    await screen.findByText("Customer 3 promised to pay");
    expect(byId("promise-amount").value).toBe("500");
    fireEvent.change(byId("promise-amount"), { target: { value: "12.345" } });
    expect(screen.getByText("Check the amount")).toBeTruthy();
    expect(byId("promise-save").disabled).toBe(true);
    fireEvent.change(byId("promise-amount"), { target: { value: "" } });
    fireEvent.submit(byId("promise-save").form!);
    await waitFor(() => expect(called("khata_promise")).toHaveLength(1));
    expect(called("khata_promise")[0]).toMatchObject({ customer_id: card("x", 3).id, amount: 0, note: "" });
  });

  it("offers no reminder or promise for a customer who owes nothing, which the core refuses", async () => {
    mount();
    await screen.findByText("Customer 2");
    for (const to of ["reminded", "promised"]) {
      fireEvent.drop(document.querySelector(`[data-column="${to}"]`)!, { dataTransfer: { getData: () => "cust:2" } });
    }
    await waitFor(() => expect(screen.getAllByText("They have paid — a new bill on khata brings them back")).toHaveLength(2));
    expect(called("khata_reminder")).toHaveLength(0);
    expect(screen.queryByText("Customer 2 promised to pay")).toBeNull();
  });

  it("takes a promise only for a date the core accepts: from today to 366 days ahead", async () => {
    mount();
    await screen.findByText("Customer 3");
    fireEvent.keyDown(cardEl("cust:3"), { key: "ArrowRight", shiftKey: true });
    await screen.findByText("Customer 3 promised to pay");
    const today = todayIst();
    for (const [date, problem] of [
      [addDays(today, -1), "The promise date is in the past"],
      [addDays(today, 367), "The promise date is too far ahead"],
    ] as const) {
      fireEvent.change(byId("promise-date"), { target: { value: date } });
      expect(screen.getByText(problem)).toBeTruthy();
      expect(byId("promise-save").disabled).toBe(true);
    }
    fireEvent.change(byId("promise-date"), { target: { value: addDays(today, 366) } });
    fireEvent.submit(byId("promise-save").form!);
    await waitFor(() => expect(called("khata_promise")).toHaveLength(1));
  });

  it("opens the one card a scanned number names, and filters by text", async () => {
    mount();
    await screen.findByText("Customer 1");
    fireEvent.change(byId("board-search"), { target: { value: "customer 2" } });
    expect(screen.queryByText("Customer 1")).toBeNull();
    expect(screen.getAllByText("Nothing matches")).toHaveLength(3);
    fireEvent.change(byId("board-search"), { target: { value: "9876543210" } });
    fireEvent.keyDown(byId("board-search"), { key: "Enter" });
    await waitFor(() => expect(document.activeElement).toBe(cardEl("cust:1")));
    expect(byId("board-search").value).toBe("");
  });
});
