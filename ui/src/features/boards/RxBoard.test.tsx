import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { Refusal, fakeCore } from "../../test/fakeCore";
import { testMedicine } from "../../test/medicine";
import { renderScreen } from "../../test/screen";
import { emptyParty } from "../../lib/vocab";
import { rxDetailOf, rxLine } from "../rx-orders";
import type { BoardCard } from "./board";
import { RxBoard } from "./RxBoard";

const core = fakeCore.commands;
const called = fakeCore.called;

const card = (column: string, n: number, over: Partial<BoardCard> = {}): BoardCard => ({
  key: `rx:${n}`, column, kind: "rx_order", id: `o${n}`, version: n, party_id: null, medicine_id: null, number: `PHRX/2526/00000${n}`,
  title: `Customer ${n}`, party: "", detail: "2 items", amount: 9_000, amount_note: "est.", date: "2026-03-04", age_days: 0,
  chip: "Phone", tone: "gray", codes: ["8901"], ...over,
});
const drop = (key: string, column: string) =>
  fireEvent.drop(document.querySelector(`[data-column="${column}"]`)!, { dataTransfer: { getData: () => key } });
const byId = (id: string) => document.getElementById(id) as HTMLInputElement;

beforeEach(() => {
  window.location.hash = "#/boards/rx";
  core.rx_board = () => ({
    today: "2026-03-04",
    costs: false,
    cards: [card("queue", 1), card("packing", 2, { chip: "1/2 packed", tone: "blue" }), card("delivered", 3, { chip: "Cancelled" }), card("delivered", 4, { chip: "PH/1" })],
  });
  core.rx_detail = ({ id }) => rxDetailOf({ id: id as string, order_no: `No ${id}` }, [rxLine("a", "Dolo 650", "8901")]);
});
afterEach(cleanup);

describe("prescription-order board", () => {
  it("refuses closed cards, asks a reason for a hold, and opens the order when Ready is refused", async () => {
    core.move_rx = ({ to }) => {
      if (to === "ready") throw new Refusal("validation", "Tick every medicine as packed first");
      return rxDetailOf({}, []);
    };
    renderScreen(<RxBoard />);
    await screen.findByText("Customer 1");
    drop("rx:3", "queue");
    expect(await screen.findByText("This order is closed")).toBeTruthy();
    drop("rx:4", "ready");
    await waitFor(() => expect(screen.getAllByText("This order is closed")).toHaveLength(2));

    drop("rx:1", "on_hold");
    await screen.findByText("Put PHRX/2526/000001 on hold");
    fireEvent.click(screen.getByText("Customer will confirm"));
    fireEvent.submit(byId("rx-hold-dialog-save").form!);
    await waitFor(() => expect(called("move_rx")).toHaveLength(1));
    expect(called("move_rx")[0]).toEqual({ token: expect.any(String), id: "o1", version: 1, to: "on_hold", reason: "Customer will confirm" });

    drop("rx:2", "ready");
    expect(await screen.findByText("Tick every medicine as packed first")).toBeTruthy();
    expect(await screen.findByText("Order No o2")).toBeTruthy();
    expect(called("move_rx")[1]).toMatchObject({ id: "o2", version: 2, to: "ready", reason: "" });
  });

  it("opens the one order a scanned code names; a code on several shows them with a note", async () => {
    renderScreen(<RxBoard />);
    await screen.findByText("Customer 1");
    fireEvent.change(byId("board-search"), { target: { value: "8901" } });
    fireEvent.keyDown(byId("board-search"), { key: "Enter" });
    expect(await screen.findByText("4 cards have 8901 — showing them")).toBeTruthy();
    fireEvent.change(byId("board-search"), { target: { value: "phrx/2526/000002" } });
    fireEvent.keyDown(byId("board-search"), { key: "Enter" });
    expect(await screen.findByText("Order No o2")).toBeTruthy();
    expect(byId("board-search").value).toBe("");
  });

  it("bills an order moved to Delivered", async () => {
    core.rx_bill_start = () => ({ bill_request_id: "req-o2", party: emptyParty(), lines: [], skipped: [] });
    renderScreen(<RxBoard />);
    await screen.findByText("Customer 2");
    drop("rx:2", "delivered");
    expect(await screen.findByText("Nothing on this order is in stock to bill")).toBeTruthy();
    expect(called("rx_bill_start")[0]).toMatchObject({ id: "o2" });
    expect(called("move_rx")).toHaveLength(0);
  });

  it("shows the empty panel, whose New order opens the form; a taken order opens in its dialog", async () => {
    core.rx_board = () => ({ today: "2026-03-04", costs: false, cards: [] });
    core.list_medicines = () => ({ rows: [testMedicine({ pack_size: 10, stock_units: 5 })], total: 1 });
    core.create_rx = () => rxDetailOf({ id: "o7", order_no: "PHRX/2526/000007" }, [rxLine("a", "Dolo 650", "8901")]);
    renderScreen(<RxBoard />);
    expect(await screen.findByText("No prescription orders yet")).toBeTruthy();
    fireEvent.click(byId("rx-new"));
    await screen.findByText("New prescription order");
    fireEvent.change(byId("rx-customer"), { target: { value: "Walk-in" } });
    fireEvent.change(byId("rx-item-search"), { target: { value: "dolo" } });
    fireEvent.mouseDown(await screen.findByText("Dolo 650"));
    fireEvent.submit(byId("rx-form-save").form!);
    expect(await screen.findByText("Order PHRX/2526/000007")).toBeTruthy();
    expect(called("rx_board").length).toBeGreaterThan(1);
  });
});
