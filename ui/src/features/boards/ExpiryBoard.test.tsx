import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { afterEach, describe, expect, it } from "vitest";
import { fakeCore } from "../../test/fakeCore";
import { testMedicine } from "../../test/medicine";
import { testSession } from "../../test/session";
import { ToastProvider } from "../../lib/kit/toast";
import { type Permission, SessionProvider } from "../session";
import type { BoardCard } from "./board";
import { ExpiryBoard } from "./ExpiryBoard";

const batch: BoardCard = {
  key: "batch:1", column: "d30", kind: "batch", id: "1", version: null, party_id: null, medicine_id: "m1", number: "DL2401",
  title: "Dolo 650", party: "", detail: "4 × strip of 15", amount: 12_800, amount_note: "at MRP", date: "2026-04-04",
  age_days: -20, chip: "Exp 04 Apr", tone: "amber", codes: ["DL2401"],
};

const note: BoardCard = {
  ...batch, key: "dn:1", column: "sent", kind: "debit_note", id: "dn1", version: 3, party_id: "s1", medicine_id: null, number: "SMDN/25-26/000001",
  title: "Kerala Pharma", party: "Kerala Pharma", detail: "1 item · Expired", amount: 50_000, amount_note: "debit note", chip: "Sent", tone: "blue",
};

function mount(permissions: readonly Permission[]) {
  return render(
    <ToastProvider>
      <SessionProvider initial={testSession({}, permissions)} onSignOut={() => {}}>
        <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
          <ExpiryBoard />
        </QueryClientProvider>
      </SessionProvider>
    </ToastProvider>,
  );
}
const drop = (key: string, column: string) =>
  fireEvent.drop(document.querySelector(`[data-column="${column}"]`)!, { dataTransfer: { getData: () => key } });

afterEach(cleanup);

describe("expiry board", () => {
  it("says values are at MRP for a role without costs; batches explain themselves and refuse other moves", async () => {
    fakeCore.commands.expiry_board = () => ({ today: "2026-03-15", costs: false, cards: [batch] });
    render(
      <ToastProvider>
        <SessionProvider initial={testSession({}, ["customers_read", "sales_write"])} onSignOut={() => {}}>
          <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
            <ExpiryBoard />
          </QueryClientProvider>
        </SessionProvider>
      </ToastProvider>,
    );
    expect(await screen.findByText("Values are at MRP — cost prices are hidden for your role.")).toBeTruthy();
    expect(screen.getByText("20d left")).toBeTruthy();
    fireEvent.click(screen.getByText("Dolo 650"));
    expect(await screen.findByText("Dolo 650 · batch DL2401 · Exp 04 Apr. Drag to Sent back or Written off.")).toBeTruthy();
    const card = document.querySelector('[data-card="batch:1"]') as HTMLElement;
    fireEvent.keyDown(card, { key: "ArrowRight", shiftKey: true });
    expect(await screen.findByText("The expiry date decides this column — send it back or write it off")).toBeTruthy();
    fireEvent.drop(document.querySelector('[data-column="sent"]')!, { dataTransfer: { getData: () => "batch:1" } });
    expect(await screen.findByText("Only staff who buy stock can send goods back")).toBeTruthy();
  });

  it("writes off a batch that still has stock, and notes a supplier's credit or takes it back", async () => {
    const expired = { ...batch, key: "batch:2", id: "2", column: "expired", number: "OLD1", title: "Crocin", chip: "Expired 01 Mar", tone: "red" as const };
    fakeCore.commands.expiry_board = () => ({ today: "2026-03-15", costs: true, cards: [batch, expired, note, { ...note, key: "dn:2", id: "dn2", column: "credited" }] });
    fakeCore.commands.medicine_detail = () => ({
      medicine: testMedicine({ pack_label: "strip of 15" }),
      batches: [{ id: "1", medicine_id: "m1", batch_no: "DL2401", expiry: "2026-04-04", mfg_date: null, mrp: 3200, sale: 3200, cost: null, qty_units: 60, version: 1, created_at: 0 }],
      moves: [],
      can_change_pack: false,
      today: "2026-03-15",
    });
    fakeCore.commands.mark_return_credit = () => null;
    mount(["stock_adjust", "purchases_write"]);
    await screen.findByText("Crocin");
    fireEvent.click(screen.getByText("Crocin"));
    expect(await screen.findByText("That batch has no stock left")).toBeTruthy();
    drop("batch:1", "written_off");
    expect(await screen.findByText("Adjust batch DL2401")).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    await waitFor(() => expect(screen.queryByText("Adjust batch DL2401")).toBeNull());

    drop("dn:1", "credited");
    expect(await screen.findByText("Credit for SMDN/25-26/000001")).toBeTruthy();
    fireEvent.change(document.getElementById("credit-ref")!, { target: { value: "KP-CN-88" } });
    fireEvent.submit(document.getElementById("credit-form")!);
    await waitFor(() => expect(fakeCore.called("mark_return_credit")).toHaveLength(1));
    expect(fakeCore.called("mark_return_credit")[0]).toMatchObject({ id: "dn1", version: 3, credited: true, credit_ref: "KP-CN-88" });
    drop("dn:2", "sent");
    await waitFor(() => expect(fakeCore.called("mark_return_credit")).toHaveLength(2));
    expect(fakeCore.called("mark_return_credit")[1]).toMatchObject({ id: "dn2", credited: false, credit_ref: "" });
    drop("dn:1", "expired");
    expect(await screen.findByText("That card can't go there")).toBeTruthy();
  });
});
